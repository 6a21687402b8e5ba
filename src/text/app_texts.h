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
    Q_PROPERTY(QVariantList privacyBlocks READ privacyBlocks CONSTANT)
public:
    using QObject::QObject;
    // The privacy policy with the payment and refund policy; a line between
    // asterisks ("*اتصال:*", "1. *الدفع:*") is a heading.
    static QString privacyPolicy();
    // The policy as it is drawn: blocks of plain text, each {text, heading},
    // the asterisks dropped.
    static QVariantList privacyBlocks();
};
