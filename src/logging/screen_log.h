#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The diagnostic log as screens reach it.
class ScreenLog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A diagnostic line "prefix + text".
    Q_INVOKABLE void log(const QString &prefix, const QString &text);
};
