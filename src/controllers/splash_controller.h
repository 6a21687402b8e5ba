#pragma once

#include "core/controller.h"
#include "services/http/http_client.h"

#include <QTimer>

// Keeps the splash screen up for a fixed time, then decides where the user goes.
class SplashController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
public:
    static constexpr int splashMs = 3500;

    explicit SplashController(QObject *parent = nullptr);
    void onInit() override;

    bool signedIn() const { return m_signedIn; }
    // Why the profile check brought no usable answer; the splash then offers retry().
    QString failure() const { return m_failure; }
    Q_INVOKABLE void retry();

private:
    void onTimer();
    void checkUserActive();
    void serviceFailed(const HttpResponse &response);

    bool m_signedIn = false;
    QString m_failure;
    QTimer m_timer;
};
