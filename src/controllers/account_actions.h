#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Sign-out, reached from the drawer's last row after its confirmation dialog.
class AccountActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Clears the session (keychain entry included) and leaves the sign-in screen as the only one.
    Q_INVOKABLE static void logOut();
};
