#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

// What QML cannot say to assistive technology on its own.
class Accessibility : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Tells screen readers that the item (a toast or a notice) has just appeared.
    Q_INVOKABLE void announce(QQuickItem *item);
};
