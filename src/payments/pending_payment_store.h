#pragma once

#include "pending_payment.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>

// The card payments in progress: pending-payments.json in the data folder,
// private to the user and replaced atomically, written one snapshot at a time
// in call order on a thread of its own. Unlike the session it outlives a
// sign-out: money taken stays on record until the service has it.
class PendingPaymentStore : public QObject
{
    Q_OBJECT
public:
    explicit PendingPaymentStore(const QString &folder, QObject *parent = nullptr);
    ~PendingPaymentStore() override;

    // Reads the file; an unreadable one is moved aside (never deleted) and the
    // store starts empty. Small and local, so read at once.
    void open();

    QList<PendingPayment> all() const { return m_payments; }
    QList<PendingPayment> forAccount(const QString &account) const;
    std::optional<PendingPayment> find(const QString &reference) const;

    using Done = std::function<void(bool ok)>;
    // Adds or replaces the record with the same reference; done once it is on disk
    // (done(false) when the file cannot be written, or an unreadable one is in the way).
    void put(const PendingPayment &payment, Done done = {});
    void remove(const QString &reference, Done done = {});

    QString filePath() const;
    int pendingWrites() const { return int(m_queue.size()) + (m_busy ? 1 : 0); }

signals:
    void changed();

private:
    struct Write
    {
        QByteArray bytes;
        Done done;
    };
    // True (and done(false), later) while an unreadable file must not be overwritten.
    bool refusedAsUnusable(const Done &done);
    void enqueue(Done done);
    void processNext();

    QString m_folder;
    QList<PendingPayment> m_payments;
    std::deque<Write> m_queue;
    bool m_busy = false;
    bool m_unusable = false; // the file could be neither read nor moved aside
    QThreadPool m_writer;
};
