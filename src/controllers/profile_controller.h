/*
 * Declares the profile screen's controller: seven account fields as read-only QML properties
 * sharing one changed signal, all read from a single User filled by getUserData.
 */
#pragma once

#include "core/controller.h"
#include "models/account_models.h"

// The profile screen: fetches the user's account data each time it is made.
class ProfileController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString mobile READ mobile NOTIFY changed)
    Q_PROPERTY(QString city READ city NOTIFY changed)
    Q_PROPERTY(QString addDate READ addDate NOTIFY changed)
public:
    explicit ProfileController(QObject *parent = nullptr);

    // Each new controller fetches the profile as soon as it is set up.
    void onInit() override { getUserData(); }
    Q_INVOKABLE void getUserData();

    // Every getter gives an empty string for a missing field.
    QString name() const { return m_user.name.value_or(QString()); }
    QString username() const { return m_user.username.value_or(QString()); }
    QString email() const { return m_user.email.value_or(QString()); }
    QString phone() const { return m_user.phone.value_or(QString()); }
    QString mobile() const { return m_user.mobile.value_or(QString()); }
    QString city() const { return m_user.city.value_or(QString()); }
    QString addDate() const { return m_user.addDate.value_or(QString()); }

private:
    // Replaced as a whole on each accepted answer, never field by field.
    User m_user;
};
