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
    // The check brought no usable answer: text is shown with a retry; when the
    // service was out of reach the check runs again once it may be back.
    void failed(const QString &text, bool unreachable);
    void retryBySelf();
    // Opens the library from the offline copy when it holds an active account.
    bool startFromCopy();
    // After a start from the copy: the account is checked once the service answers.
    void recheckAccount();

    bool m_signedIn = false;
    bool m_waitsForService = false; // the last check found the service out of reach
    bool m_quiet = false; // a try of its own: its failure is not announced again
    QTimer m_timer;
};
