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

    // Forgets the account and leaves the sign-in screen as the only one.
    Q_INVOKABLE static void logOut();
    // Clears the session (keychain entry included) and everything kept for the
    // account on this computer; the screens are the caller's business.
    static void forgetAccount();
};
