#pragma once

#include <QByteArray>

class ControllerRegistry;

// Every screen controller type, each listed once with how it comes to be:
//  - in the registration set: registered lazily at start-up and again with every
//    navigation that asks for fresh controllers; made on first use, and then it
//    belongs to the newest screen;
//  - made for a screen: a screen that asks registers a new one (the registered
//    one, if any, is used instead); it belongs to the newest screen and to the
//    view that asked, and goes with whichever goes first.
//  - permanent: the screen that makes it registers it for good (the home
//    screen's class list); no screen's removal takes it away.
// A type may be several of these. When a screen registers its own controller
// (per screen or permanent) while the type is already registered, lazily made
// or only as a factory, the registered one wins and keeps its own lifetime; the
// new one is dropped unopened (ControllerRegistry::putController).
// How QML reaches each type is in ScreenControllers.
namespace ControllerTable {
// Whether screens register their own controller of this type for good.
bool isPermanent(const QByteArray &type);
template<class T> bool isPermanent()
{
    return isPermanent(QByteArray(T::staticMetaObject.className()));
}
// Registers the factories of the registration set, in the table's order.
void applyRegistrationSet(ControllerRegistry &registry);
// Tells the registry how to make the types that screens make for themselves.
void addScreenMakers(ControllerRegistry &registry);
} // namespace ControllerTable
