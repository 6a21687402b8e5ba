#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Base of every screen controller. A controller announces a change through
// changed(); every screen bound to it then redraws.
class Controller : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Controllers come from the registry")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
public:
    using QObject::QObject;

    // Run once by the registry right after it makes or first registers the controller.
    virtual void onInit() {}
    // Run once by the registry when it removes the controller.
    virtual void onClose() {}

    bool isLoading() const { return m_isLoading; }
    void updateLoading(bool value)
    {
        m_isLoading = value;
        emit changed();
    }

signals:
    void changed();

private:
    bool m_isLoading = false;
};
