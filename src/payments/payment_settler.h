#pragma once

#include "core/app_singleton.h"
#include "models/lahza_models.h"
#include "pending_payment_store.h"
#include "services/http/http_client.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class Connectivity;
class QQuickWindow;
class WebViewWindow;

// Brings every card payment in progress to an end: asks the gateway whether
// the money was taken, records a paid transaction with the service exactly
// once, and forgets a transaction the gateway says was never paid. Runs
// whenever a record exists and something may have changed (start, the plans
// or payment screen, a payment window closing or reaching the closing
// address, the connection coming back, the user's retry), and again after a
// back-off while the gateway or the service cannot be reached.
//
// For the signed-in account the plans and payment screens read from it
// whether a payment waits to be recorded, so that they offer no new charge.
class PaymentSettler : public QObject, public AppSingleton<PaymentSettler>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool canPayAgain READ canPayAgain NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString contactText READ contactText CONSTANT)
    Q_PROPERTY(QString teleLinkOrder READ teleLinkOrder NOTIFY changed)
public:
    explicit PaymentSettler(PendingPaymentStore *store, QObject *parent = nullptr);

    // A paid transaction of the signed-in account waits to be recorded (or was
    // refused), or a record that may be one could not be read: no new charge
    // is offered meanwhile.
    bool waiting() const { return waitingPayment().has_value() || recordUnreadable(); }
    // Only records that could not be read are in the way: the user may choose
    // to pay again, having been told.
    bool canPayAgain() const { return !waitingPayment() && recordUnreadable(); }
    Q_INVOKABLE void choosePayAgain();
    bool busy() const { return m_busy; }
    QString amountText() const;
    QString detail() const;
    // The support phones on one line and the addresses on the next; empty when none is set.
    QString contactText() const;

    // The retry of the waiting-payment panel: settles now, with the outcome shown.
    Q_INVOKABLE void retry();
    // Settles every record of the signed-in account that is not on a page still open.
    void settle();
    // Runs once the current (or next) round has ended.
    void afterSettling(std::function<void()> done);

    // A card payment the gateway has just initialised: on disk before done(true).
    void begin(PendingPayment payment, std::function<void(bool written)> done);
    // The payment window of a record: while it is open its unpaid transaction
    // stays on record; closing it settles.
    void watchWindow(const QString &reference, WebViewWindow *window, QQuickWindow *mainWindow);
    WebViewWindow *windowFor(const QString &reference) const;
    // The window of a record just begun could not be opened.
    void windowFailed(const QString &reference);
    // The window reached the gateway's closing address: verify now, and say the outcome.
    void closingAddressReached(const QString &reference);

    // Card payments of the signed-in account not known to be settled.
    QList<PendingPayment> unsettled() const;

    // The number of the account's last TeleLink order, kept until the account
    // is active, so that it can be shown again; empty when there is none.
    QString teleLinkOrder() const;
    void rememberTeleLinkOrder(qint64 order, qint64 planId, qint64 amount);
    // The gateway's key pair, when the payment screen has it (memory only).
    void setKeys(const std::optional<LahzaData> &keys);
    // What the start-up check or the sign-in last read of the account.
    void noteAccountActive(bool active);
    // The service has the subscription (by any method): said, and the home screen, alone.
    void subscribed();
    bool accountActive() const { return m_accountActive; }
    // Payments recorded with the service in this run.
    int recordedCount() const { return m_recorded; }

    // Tries again whenever the screens do: the network or the service is back, or F5.
    void followConnectivity(Connectivity *connectivity);

    PendingPaymentStore &store() { return *m_store; }
    static int backOffMs(int attempt);

signals:
    void changed();
    // The service has the account's subscription (by any method).
    void subscriptionRecorded();

private:
    enum class Verdict { Paid, NotPaid, StillOpen, Unknown };
    struct Round;

    std::optional<PendingPayment> waitingPayment() const;
    bool recordUnreadable() const;
    void startRound();
    void settleNext();
    // Asks the gateway about payments whose record cannot be read but whose
    // reference can: one of the account's that took money is put on record
    // again and settled in this round.
    void recoverNext(QStringList references);
    void finishRound();
    void withKeys(std::function<void(bool)> next);
    // inRound: a check of the current round's queue (else only its outcome is told).
    void verify(const PendingPayment &payment, bool inRound);
    void verified(const PendingPayment &payment, bool inRound, Verdict verdict, const QByteArray &details);
    // Its page is open (or opening) and has not reached the closing address: it may still take money.
    bool pageOpen(const QString &reference) const;
    // shown: the user waits for this outcome (it is told even when it is no news).
    void record(PendingPayment payment, const QByteArray &details, bool shown);
    void recordRefused(PendingPayment payment, const QString &message, bool shown);
    void recorded(const PendingPayment &payment);
    void forget(const PendingPayment &payment, const QString &why);
    void scheduleRetry();
    // The service could not be reached: the screens' retries (and the
    // network's return) are what settle next.
    void noteServiceOutOfReach();
    bool shownToUser(const QString &reference) const { return m_userAsked || m_watched.contains(reference); }

    PendingPaymentStore *m_store;
    std::optional<LahzaData> m_keys;
    QHash<QString, QPointer<WebViewWindow>> m_windows;
    QPointer<Connectivity> m_connectivity;
    QPointer<QQuickWindow> m_mainWindow; // where the outcome is shown
    QSet<QString> m_watched; // references whose outcome the user waits for: shown
    QSet<QString> m_opening; // records whose window is being opened
    QSet<QString> m_pageDone; // references whose page reached the closing address: it takes no more money
    QStringList m_queue; // the references of this round still to settle
    std::vector<std::function<void()>> m_afterRound;
    bool m_busy = false;
    bool m_again = false;
    bool m_userAsked = false;
    bool m_retryLater = false;
    bool m_accountActive = false;
    int m_attempt = 0;
    int m_recorded = 0;
    QTimer m_retry;
};
