#pragma once

#include "core/controller.h"

// The sign-in screen: sends the e-mail address and the device identifier; the
// service answers with the session's token and user and mails a code.
class AuthController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
public:
    using Controller::Controller;

    QString email() const { return m_email; }
    void setEmail(const QString &email);

    Q_INVOKABLE void signIn();

private:
    QString m_email;
};
