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
public:
    static constexpr int splashMs = 3500;

    explicit SplashController(QObject *parent = nullptr);
    void onInit() override;

    bool signedIn() const { return m_signedIn; }
    Q_INVOKABLE void retry();

private:
    void onTimer();
    void checkUserActive();
    void serviceFailed(const HttpResponse &response);
    // Opens the library from the offline copy when it holds an active account.
    bool startFromCopy();
    // After a start from the copy: the account is checked once the service answers.
    void recheckAccount();

    bool m_signedIn = false;
    QTimer m_timer;
};
