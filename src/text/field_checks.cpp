/*
 * Gives the error a form field shows: nothing when checking is off, the caller's message for empty
 * text, and the emailError result for email and phone fields.
 */
#include "field_checks.h"

#include <QCoreApplication>

QString FieldChecks::emailError(const QString &text)
{
    return text.isEmpty() ? QCoreApplication::translate("FieldChecks", "empty") : QString();
}

QString FieldChecks::fieldError(
    const QString &text, const QString &requiredMessage, KeyboardType keyboardType, bool validate)
{
    if (!validate)
        return {};
    if (text.isEmpty())
        return requiredMessage;
    if (keyboardType == EmailAddress || keyboardType == Phone)
        return emailError(text);
    return {};
}
