/*
 * Fills the controller registry in two ways. dependencies registers factories by type through
 * lazyPut, and makers registers factories under a type name written as a string, for screens that
 * make their own controller. AuthController, ProfileController and AboutController appear in both
 * lists, so each can be reached either way.
 */
#include "controller_set.h"

#include "controllers/about_controller.h"
#include "controllers/auth_controller.h"
#include "controllers/book_controller.h"
#include "controllers/classes_controller.h"
#include "controllers/contact_us_controller.h"
#include "controllers/email_code_controller.h"
#include "controllers/payment_controller.h"
#include "controllers/plans_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/signup_controller.h"
#include "controllers/splash_controller.h"
#include "controllers/user_books_controller.h"
#include "core/controller_registry.h"

// Only factories are handed over here; the controllers are built later, when the registry calls
// them.
void ControllerSet::dependencies(ControllerRegistry &registry)
{
    registry.lazyPut<SplashController>([] { return new SplashController; });
    registry.lazyPut<AuthController>([] { return new AuthController; });
    registry.lazyPut<ClassesController>([] { return new ClassesController; });
    registry.lazyPut<ProfileController>([] { return new ProfileController; });
    registry.lazyPut<UserBooksController>([] { return new UserBooksController; });
    registry.lazyPut<AboutController>([] { return new AboutController; });
    registry.lazyPut<BookController>([] { return new BookController; });
}

void ControllerSet::makers(ControllerRegistry &registry)
{
    // The C string becomes the QByteArray key and the factory is moved in. Because the names are
    // hand-written strings, renaming a class does not change its key here.
    const auto add = [&registry](const char *type, ControllerRegistry::Factory make) {
        registry.setMaker(QByteArray(type), std::move(make));
    };
    add("AuthController", [] { return new AuthController; });
    add("EmailCodeController", [] { return new EmailCodeController; });
    add("SignupController", [] { return new SignupController; });
    add("ProfileController", [] { return new ProfileController; });
    add("PlansController", [] { return new PlansController; });
    add("AboutController", [] { return new AboutController; });
    add("ContactUsController", [] { return new ContactUsController; });
    add("PaymentController", [] { return new PaymentController; });
    add("CheckCouponsController", [] { return new CheckCouponsController; });
}
