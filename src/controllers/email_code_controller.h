#pragma once

#include "core/controller.h"
#include "models/account_models.h"

#include <QVariant>

// The code screen: sends the six characters the user typed with the address
// they were mailed to.
class EmailCodeController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString email READ email NOTIFY changed)
public:
    using Controller::Controller;

    // Called when the screen starts, with the values it was opened with.
    Q_INVOKABLE void start(const QString &email, const QVariant &response);
    Q_INVOKABLE void setCode(const QString &code) { m_code = code; }
    Q_INVOKABLE void verifyCode();

    QString email() const { return m_email; }

private:
    QString m_email;
    QString m_code;
    SignResponse m_userResponse;
};
