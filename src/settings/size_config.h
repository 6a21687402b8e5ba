#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The main window's size as last measured by the splash screen. Later resizes
// do not change it; only a new build of the splash screen measures again.
class SizeConfig : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double screenWidth READ screenWidth NOTIFY measured)
    Q_PROPERTY(double screenHeight READ screenHeight NOTIFY measured)
public:
    // No default constructor, so QML always uses the app-wide instance from create().
    explicit SizeConfig(QObject *parent)
        : QObject(parent)
    { }

    Q_INVOKABLE void initSize(double width, double height);
    double screenWidth() const { return m_width; }
    double screenHeight() const { return m_height; }

    static SizeConfig *create(QQmlEngine *, QJSEngine *);
    static SizeConfig *instance();

signals:
    void measured();

private:
    double m_width = 0;
    double m_height = 0;
};
