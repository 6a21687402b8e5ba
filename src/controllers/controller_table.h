#pragma once

class ControllerRegistry;

// Every screen controller type, each listed once with how it comes to be:
//  - in the registration set: registered lazily at start-up and again with every
//    navigation that asks for fresh controllers; made on first use, and then it
//    belongs to the newest screen;
//  - made for a screen: a screen that asks registers a new one (the registered
//    one, if any, is used instead); it belongs to the newest screen and to the
//    view that asked, and goes with whichever goes first.
// A type may be both. How QML reaches each type is in ScreenControllers.
namespace ControllerTable {
// Registers the factories of the registration set, in the table's order.
void applyRegistrationSet(ControllerRegistry &registry);
// Tells the registry how to make the types that screens make for themselves.
void addScreenMakers(ControllerRegistry &registry);
} // namespace ControllerTable
