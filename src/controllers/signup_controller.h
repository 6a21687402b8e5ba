#pragma once

#include "core/controller.h"

#include <QStringList>
#include <QVariant>

// The registration form: checks the fields, sends them, and opens the code
// screen for the new address.
class SignupController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString username MEMBER m_username NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString mobile MEMBER m_mobile NOTIFY changed)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(QVariant city READ city WRITE setCity NOTIFY changed)
    Q_PROPERTY(QStringList cities READ cities CONSTANT)
public:
    using Controller::Controller;

    QVariant city() const { return m_city ? QVariant(*m_city) : QVariant(); }
    void setCity(const QVariant &city);
    QStringList cities() const;

    Q_INVOKABLE void userSign();
    Q_INVOKABLE static bool isValidPhoneNumber(const QString &text);
    // One or more of the characters 0 to 9 and nothing else.
    static bool isDigitsOnly(const QString &text);

private:
    QString m_username;
    QString m_name;
    QString m_email;
    QString m_mobile;
    QString m_phone;
    QString m_password;
    std::optional<QString> m_city;
};
