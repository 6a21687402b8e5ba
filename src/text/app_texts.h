#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Fixed texts that are part of the application.
class AppTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString privacyPolicy READ privacyPolicy CONSTANT)
public:
    using QObject::QObject;
    // The privacy policy with the payment and refund policy.
    static QString privacyPolicy();
};
