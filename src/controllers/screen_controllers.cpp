#include "screen_controllers.h"

#include "controller_table.h"
#include "core/controller_registry.h"

#include <QJSEngine>
#include <QPointer>

ScreenControllers::ScreenControllers(ControllerRegistry *registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{ }

template<class T> T *ScreenControllers::forScreen(QObject *owner)
{
    return static_cast<T *>(m_registry->acquire(QByteArray(T::staticMetaObject.className()), owner));
}

SplashController *ScreenControllers::splash()
{
    return m_registry->find<SplashController>();
}
ClassesController *ScreenControllers::classes()
{
    return m_registry->find<ClassesController>();
}

ClassesController *ScreenControllers::homeClasses()
{
    return m_registry->put(new ClassesController, ControllerTable::isPermanent<ClassesController>());
}
UserBooksController *ScreenControllers::userBooks()
{
    return m_registry->put(new UserBooksController);
}
BookController *ScreenControllers::book()
{
    return m_registry->put(new BookController);
}

AuthController *ScreenControllers::auth(QObject *owner)
{
    return forScreen<AuthController>(owner);
}
EmailCodeController *ScreenControllers::emailCode(QObject *owner)
{
    return forScreen<EmailCodeController>(owner);
}
SignupController *ScreenControllers::signup(QObject *owner)
{
    return forScreen<SignupController>(owner);
}
ProfileController *ScreenControllers::profile(QObject *owner)
{
    return forScreen<ProfileController>(owner);
}
PlansController *ScreenControllers::plans(QObject *owner)
{
    return forScreen<PlansController>(owner);
}
AboutController *ScreenControllers::about(QObject *owner)
{
    return forScreen<AboutController>(owner);
}
ContactUsController *ScreenControllers::contactUs(QObject *owner)
{
    return forScreen<ContactUsController>(owner);
}
PaymentController *ScreenControllers::payment(QObject *owner)
{
    return forScreen<PaymentController>(owner);
}
CheckCouponsController *ScreenControllers::checkCoupons(QObject *owner)
{
    return forScreen<CheckCouponsController>(owner);
}
