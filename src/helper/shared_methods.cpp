/*
 * Form field checks: fieldError gives an empty string when checking is off or the text passes, the
 * required message for empty text, and email's answer for email or phone fields.
 */
#include "shared_methods.h"

#include <QCoreApplication>

QString SharedMethods::email(const QString &text)
{
    return text.isEmpty() ? QCoreApplication::translate("SharedMethods", "empty") : QString();
}

QString SharedMethods::fieldError(const QString &text, const QString &requiredMessage, KeyboardType keyboardType,
                                  bool validate)
{
    if (!validate)
        return {};
    if (text.isEmpty())
        return requiredMessage;
    if (keyboardType == EmailAddress || keyboardType == Phone)
        return email(text);
    return {};
}
