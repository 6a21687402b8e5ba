#pragma once

class ControllerRegistry;

// The registration set: the controllers made on demand, registered lazily in
// this order. It is applied at start-up and passed again with navigations that
// must make their controllers afresh.
namespace ControllerSet {
void dependencies(ControllerRegistry &registry);
// How screens that register their own controller make each type.
void makers(ControllerRegistry &registry);
}
