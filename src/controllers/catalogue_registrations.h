#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How the catalogue screens register their controllers when they are made:
// each registers a new instance, and the registry keeps one already registered.
class CatalogueRegistrations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The home tab's class list controller, registered as permanent.
    Q_INVOKABLE QObject *classesController();
    Q_INVOKABLE QObject *userBooksController();
    Q_INVOKABLE QObject *bookController();
};
