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
    if (ClassesController *registered = m_registry->find<ClassesController>())
        return registered;
    return m_registry->put(new ClassesController, ControllerTable::isPermanent<ClassesController>());
}
UserBooksController *ScreenControllers::userBooks()
{
    return m_registry->put(new UserBooksController);
}
