#include "screen_controllers.h"

#include "controller_table.h"
#include "core/controller_registry.h"

#include <QJSEngine>
#include <QPointer>

ScreenControllers::ScreenControllers(ControllerRegistry *registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{ }

SplashController *ScreenControllers::splash()
{
    return m_registry->find<SplashController>();
}
ClassesController *ScreenControllers::classes()
{
    // One on its way out with its screen is not handed to the next screen.
    if (m_registry->isRegistered<ClassesController>())
        return m_registry->find<ClassesController>();
    return m_registry->put(new ClassesController, ControllerTable::isPermanent<ClassesController>());
}
UserBooksController *ScreenControllers::userBooks()
{
    return m_registry->put(new UserBooksController);
}
