#pragma once

#include "core/controller.h"
#include "models/lahza_models.h"
#include "models/plan_models.h"
#include "services/http/http_client.h"

#include <QPointer>
#include <QUrl>

#include <QQuickWindow>
class QQmlEngine;
class WebViewWindow;

// The payment method screen for one plan: the chosen
// method, the coupon text, the gateway's key pair (in memory only), and the
// requests of the three methods. A new one is made for every visit.
class PaymentController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QString chosenKey READ chosenKey NOTIFY changed)
    Q_PROPERTY(QString couponText READ couponText WRITE setCouponText NOTIFY changed)
    Q_PROPERTY(qint64 planId READ planId NOTIFY changed)
public:
    explicit PaymentController(QObject *parent = nullptr);

    // Starts fetching the key pair (the loading overlay covers the window meanwhile).
    // Payments in progress are settled first, so that none is offered twice.
    void onInit() override;

    // The plan the screen was opened for, as the plans screen hands it over.
    Q_INVOKABLE void setPlan(const QVariant &plan);
    void setPlan(const Plan &plan)
    {
        m_plan = plan;
        emit changed();
    }

    QString chosenKey() const { return m_chosenKey; }
    QString couponText() const { return m_couponText; }
    void setCouponText(const QString &text);
    qint64 planId() const { return m_plan.id.value_or(0); }

    Q_INVOKABLE void changeChoose(const QString &key);
    Q_INVOKABLE void fetchLahzaSettings();
    // "التالي ": the coupon sheet, the TeleLink request or the card flow.
    Q_INVOKABLE void next(QQuickWindow *mainWindow);
    // "تنفيذ" of the coupon sheet: false (and a toast) for a blank coupon text.
    Q_INVOKABLE bool submitCoupon();
    // Records the subscription with the service (users/auth/pay).
    Q_INVOKABLE void applyPayment(qint64 planId, const QString &type, const QString &payDetails = QString());

    // The card flow: initialise a transaction at the gateway, then open the payment window.
    void startCardPayment(QQuickWindow *mainWindow);
    // Opens the payment window on the gateway's page.
    static WebViewWindow *launchWebView(
        QQmlEngine *engine, QQuickWindow *mainWindow, const QString &url, const QString &reference);

signals:
    void couponSheetRequested();
    void teleLinkOrdered(qint64 orderNumber);

private:
    friend struct TestProbe;
    // True when an earlier card payment of the account must end first (and
    // says so, raises its window, or settles it and then starts this one).
    bool earlierPaymentInTheWay(QQuickWindow *mainWindow);
    void cardInitialisationFailed(const QString &reason);
    void cardInitialisationInterrupted(const HttpFailure &failure);

    Plan m_plan;
    QString m_chosenKey = QStringLiteral("visa");
    QString m_couponText;
    std::optional<LahzaData> m_keys;
    bool m_checkingEarlier = false;
    bool m_starting = false; // a card payment of this screen is being initialised or written down
};
