#pragma once

#include "about_controller.h"
#include "auth_controller.h"
#include "classes_controller.h"
#include "contact_us_controller.h"
#include "core/app_singleton.h"
#include "core/controller_registry.h"
#include "email_code_controller.h"
#include "payment_controller.h"
#include "plans_controller.h"
#include "profile_controller.h"
#include "signup_controller.h"
#include "splash_controller.h"
#include "user_books_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// How screens reach their controllers, each with its type, e.g.
//   readonly property PlansController controller: Controllers.plans(screen)
// Which controller a screen gets and when it is closed are the registry's
// rules (ControllerTable lists how each type is made).
class ScreenControllers : public QObject, public AppSingleton<ScreenControllers>
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Controllers)
    QML_SINGLETON
public:
    explicit ScreenControllers(ControllerRegistry *registry, QObject *parent = nullptr);

    // The registered controller (made first when only its factory is registered).
    Q_INVOKABLE SplashController *splash();
    // The class list's controller: registered at the first call and kept for good,
    // the same one for the home screen and its tab.
    Q_INVOKABLE ClassesController *classes();

    // A new controller registered as the screen is made; the registry keeps one
    // that is already registered (a lazily made one included) and drops the new one.
    Q_INVOKABLE UserBooksController *userBooks();

    // The controller of a screen (or a view inside one, given as owner) that
    // registers its own: the registered one, else a new one that also belongs
    // to owner and goes when owner goes.
    Q_INVOKABLE AuthController *auth(QObject *owner) { return forScreen<AuthController>(owner); }
    Q_INVOKABLE EmailCodeController *emailCode(QObject *owner) { return forScreen<EmailCodeController>(owner); }
    Q_INVOKABLE SignupController *signup(QObject *owner) { return forScreen<SignupController>(owner); }
    Q_INVOKABLE ProfileController *profile(QObject *owner) { return forScreen<ProfileController>(owner); }
    Q_INVOKABLE PlansController *plans(QObject *owner) { return forScreen<PlansController>(owner); }
    Q_INVOKABLE AboutController *about(QObject *owner) { return forScreen<AboutController>(owner); }
    Q_INVOKABLE ContactUsController *contactUs(QObject *owner) { return forScreen<ContactUsController>(owner); }
    Q_INVOKABLE PaymentController *payment(QObject *owner) { return forScreen<PaymentController>(owner); }

private:
    template<class T> T *forScreen(QObject *owner)
    {
        return static_cast<T *>(m_registry->acquire(QByteArray(T::staticMetaObject.className()), owner));
    }

    ControllerRegistry *m_registry;
};
