/*
 * Exposes the support phone numbers and contact addresses to QML as a singleton with constant
 * properties. No change signal exists, so QML treats them as fixed values.
 */
#pragma once

#include "app_config.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The settings screens show: the support numbers and contact addresses.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString supportPhone1 READ supportPhone1 CONSTANT)
    Q_PROPERTY(QString supportPhone2 READ supportPhone2 CONSTANT)
    Q_PROPERTY(QString contactEmail1 READ contactEmail1 CONSTANT)
    Q_PROPERTY(QString contactEmail2 READ contactEmail2 CONSTANT)
public:
    using QObject::QObject;
    // Each getter keeps no copy of its own and reads the matching field of AppConfig::current() at
    // the moment it is called.
    QString supportPhone1() const { return AppConfig::current().supportPhone1; }
    QString supportPhone2() const { return AppConfig::current().supportPhone2; }
    QString contactEmail1() const { return AppConfig::current().contactEmail1; }
    QString contactEmail2() const { return AppConfig::current().contactEmail2; }
};
