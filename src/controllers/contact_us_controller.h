#pragma once

#include "core/controller.h"

// The contact form: sends the four texts to the contact-message service.
class ContactUsController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY changed)
    Q_PROPERTY(QString message MEMBER m_message NOTIFY changed)
public:
    using Controller::Controller;

    Q_INVOKABLE void sendMessage();

signals:
    // The service took the message: the form starts again empty.
    void sent();

private:
    QString m_name;
    QString m_email;
    QString m_phone;
    QString m_message;
};
