/*
 * One table decides how each controller type reaches the registry. Its lifetime bits choose
 * whether the type's factory is put lazily in the registration set, set as a maker for screens, or
 * counted as permanent. Types are keyed by their meta-object class name, so isPermanent must be
 * given that exact name.
 */
#include "controller_table.h"

#include "about_controller.h"
#include "auth_controller.h"
#include "classes_controller.h"
#include "contact_us_controller.h"
#include "core/controller_registry.h"
#include "email_code_controller.h"
#include "payment_controller.h"
#include "plans_controller.h"
#include "profile_controller.h"
#include "signup_controller.h"
#include "splash_controller.h"
#include "user_books_controller.h"

namespace {

// These are bits, so a row may combine them; AuthController, for example, is both lazily
// registered and made for its screen.
enum Lifetime : unsigned {
    InRegistrationSet = 1, // made lazily, owned by the newest screen
    MadeForScreen = 2, // made when a screen asks, owned by that screen
    Permanent = 4, // made by its screen, registered for good
};

struct Row
{
    const char *type;
    ControllerRegistry::Factory make;
    unsigned lifetime;
};

template<class T> Row row(unsigned lifetime)
{
    // The factory returns a new instance on each call, upcast to Controller.
    return {T::staticMetaObject.className(), [] { return static_cast<Controller *>(new T); }, lifetime};
}

const QList<Row> &table()
{
    // A function-local static, so the table is built once, on first use.
    static const QList<Row> rows {
        row<SplashController>(InRegistrationSet),
        row<AuthController>(InRegistrationSet | MadeForScreen),
        row<ClassesController>(InRegistrationSet | Permanent),
        row<ProfileController>(InRegistrationSet | MadeForScreen),
        row<UserBooksController>(InRegistrationSet),
        row<AboutController>(InRegistrationSet | MadeForScreen),
        row<EmailCodeController>(MadeForScreen),
        row<SignupController>(MadeForScreen),
        row<PlansController>(MadeForScreen),
        row<ContactUsController>(MadeForScreen),
        row<PaymentController>(MadeForScreen),
    };
    return rows;
}

} // namespace

void ControllerTable::applyRegistrationSet(ControllerRegistry &registry)
{
    for (const Row &r : table()) {
        if (r.lifetime & InRegistrationSet)
            registry.lazyPutFactory(QByteArray(r.type), r.make);
    }
}

void ControllerTable::addScreenMakers(ControllerRegistry &registry)
{
    for (const Row &r : table()) {
        if (r.lifetime & MadeForScreen)
            registry.setMaker(QByteArray(r.type), r.make);
    }
}

bool ControllerTable::isPermanent(const QByteArray &type)
{
    for (const Row &r : table()) {
        if (type == r.type)
            return r.lifetime & Permanent;
    }
    // A type with no row is not permanent; of the rows, only ClassesController carries the
    // Permanent bit.
    return false;
}
