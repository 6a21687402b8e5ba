#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The checks the form fields share.
class FieldChecks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum KeyboardType { Name, EmailAddress, Phone, VisiblePassword, PlainText };
    Q_ENUM(KeyboardType)

    using QObject::QObject;

    // No error for a text with at least one character, else "empty".
    static QString emailError(const QString &text);

    // The error a field shows when its form is checked; empty when it is valid.
    // The text is not trimmed: spaces alone pass.
    Q_INVOKABLE static QString fieldError(
        const QString &text, const QString &requiredMessage, FieldChecks::KeyboardType keyboardType, bool validate);
};
