#pragma once

#include "pending_payment.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>

// What could not be read of the payments file. It may be the only trace of
// money taken, so it is kept as it was found (written back unchanged with
// every snapshot, the broken file itself moved aside) and told to the user,
// who alone decides to pay again.
struct UnreadablePayment
{
    QJsonValue kept; // the record as found; a text when the file itself was broken
    QString reference; // what could still be read of it, else empty
    QString account;
    qint64 amount = -1;
    bool payAgainChosen = false; // the user saw it and chose a new payment anyway
    bool settled = false; // the gateway told what it was, and it is on record again (or took no money)

    QJsonObject toJson() const;
    static UnreadablePayment fromKept(const QJsonValue &kept);
    static UnreadablePayment fromJson(const QJsonValue &value);
};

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

    // Reads the file, record by record: a record that cannot be read is kept
    // apart (unreadable()) and never takes the others with it. A file that
    // cannot be parsed is moved aside (never deleted) and the whole records
    // in it are taken back. Small and local, so read at once.
    void open();

    QList<PendingPayment> all() const { return m_payments; }
    QList<PendingPayment> forAccount(const QString &account) const;
    std::optional<PendingPayment> find(const QString &reference) const;
    // What could not be read and may belong to account (its own, or no
    // account could be read), the user not having chosen to pay again.
    QList<UnreadablePayment> unreadableFor(const QString &account) const;
    QList<UnreadablePayment> unreadable() const { return m_unreadable; }

    using Done = std::function<void(bool ok)>;
    // Adds or replaces the record with the same reference; done once it is on disk
    // (done(false) when the file cannot be written, or an unreadable one is in the way).
    void put(const PendingPayment &payment, Done done = {});
    void remove(const QString &reference, Done done = {});
    // The user chose to pay again despite what could not be read for account.
    void choosePayAgain(const QString &account, Done done = {});
    // What could not be read of the payment with this reference is known again
    // (the gateway told it): no longer told, still kept.
    void markUnreadableSettled(const QString &reference, Done done = {});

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
    void readRecords(const QJsonObject &file);
    void salvage(const QByteArray &broken, const QString &asideName);
    void enqueue(Done done);
    void processNext();

    QString m_folder;
    QList<PendingPayment> m_payments;
    QList<UnreadablePayment> m_unreadable;
    std::deque<Write> m_queue;
    bool m_busy = false;
    bool m_unusable = false; // the file could be neither read nor moved aside
    QThreadPool m_writer;
};
