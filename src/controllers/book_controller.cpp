/*
 * Two stubs for the book screen: one emits changed, one logs the masked address.
 */
#include "book_controller.h"

#include "utils/logging.h"

void BookController::setUrl(const QString &)
{
    emit changed();
}

void BookController::shown(const QString &url)
{
    diag(QStringLiteral("bookUrl=> "), Mask::url(QUrl(url)));
}
