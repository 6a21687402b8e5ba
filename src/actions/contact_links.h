#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The About screen's contact actions, through the system's handlers for
// "tel:" and "mailto:" links, made only from a plain number or address.
class ContactLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static void makePhoneCall(const QString &number);
    Q_INVOKABLE static void launchMail(const QString &address);
};
