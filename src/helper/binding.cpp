/*
 * Hands the registry a factory that makes a SplashController, through lazyPut.
 */
#include "binding.h"

#include "controllers/splash_controller.h"
#include "core/controller_registry.h"

void Binding::dependencies(ControllerRegistry &registry)
{
    registry.lazyPut<SplashController>([] { return new SplashController; });
}
