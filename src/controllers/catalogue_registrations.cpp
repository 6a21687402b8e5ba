/*
 * Each call makes a new controller, hands it to the registry's put and returns what put gives
 * back; only the classes controller passes true.
 */
#include "catalogue_registrations.h"

#include "book_controller.h"
#include "classes_controller.h"
#include "core/controller_registry.h"
#include "user_books_controller.h"

namespace {
ControllerRegistry *registry()
{
    return ControllerRegistry::create(nullptr, nullptr);
}
} // namespace

QObject *CatalogueRegistrations::classesController()
{
    return registry()->put(new ClassesController, true);
}

QObject *CatalogueRegistrations::userBooksController()
{
    return registry()->put(new UserBooksController);
}

QObject *CatalogueRegistrations::bookController()
{
    return registry()->put(new BookController);
}
