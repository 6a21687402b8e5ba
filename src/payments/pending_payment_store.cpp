#include "pending_payment_store.h"

#include "logging/logging.h"
#include "services/session/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kFileName = QStringLiteral("pending-payments.json");
constexpr qint64 kLongestFile = 1024 * 1024;

} // namespace

PendingPaymentStore::PendingPaymentStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    m_writer.setMaxThreadCount(1);
}

PendingPaymentStore::~PendingPaymentStore()
{
    m_writer.waitForDone();
    // Writes still queued at quit: the state in memory is the last one asked for.
    if (!m_queue.empty()) {
        const QString error = PrivateFile::writeAtomically(filePath(), m_queue.back().bytes);
        if (!error.isEmpty())
            qCWarning(lcStore).noquote() << "the payments in progress could not be saved at quit:" << error;
    }
}

QString PendingPaymentStore::filePath() const
{
    return QDir(m_folder).filePath(kFileName);
}

void PendingPaymentStore::open()
{
    PrivateFile::removeUnfinishedWrites(QDir(m_folder), kFileName);
    const QFileInfo info(filePath());
    if (!info.exists())
        return;
    QString problem;
    QFile file(filePath());
    QJsonArray list;
    if (!info.isFile() || info.size() > kLongestFile) {
        problem = QStringLiteral("it is not a file of ours");
    } else if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.object().value(QStringLiteral("payments")).isArray())
            problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("no list");
        list = doc.object().value(QStringLiteral("payments")).toArray();
    }
    file.close();
    if (!problem.isEmpty()) {
        // It may hold the only trace of a payment: kept for support, not deleted.
        const QString aside = filePath() + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        if (!QDir().rename(filePath(), aside)) {
            // Neither read nor moved: writing would replace it, so nothing is written.
            m_unusable = true;
            qCCritical(lcStore).noquote() << "the payments in progress could not be read (" + problem
                    + ") nor moved aside; no payment can start until"
                                          << filePath() << "is readable";
            return;
        }
        qCCritical(lcStore).noquote() << "the payments in progress could not be read (" + problem + "); moved to"
                                      << aside;
        return;
    }
    for (const QJsonValue &value : list) {
        if (auto payment = PendingPayment::fromJson(value.toObject()))
            m_payments.append(*payment);
        else
            qCWarning(lcStore) << "ignoring a payment record that cannot be read";
    }
}

QList<PendingPayment> PendingPaymentStore::forAccount(const QString &account) const
{
    QList<PendingPayment> mine;
    for (const PendingPayment &p : m_payments) {
        if (!account.isEmpty() && p.account == account)
            mine.append(p);
    }
    return mine;
}

std::optional<PendingPayment> PendingPaymentStore::find(const QString &reference) const
{
    for (const PendingPayment &p : m_payments) {
        if (p.reference == reference)
            return p;
    }
    return std::nullopt;
}

bool PendingPaymentStore::refusedAsUnusable(const Done &done)
{
    if (m_unusable && done)
        QMetaObject::invokeMethod(
            this, [done] { done(false); }, Qt::QueuedConnection);
    return m_unusable;
}

void PendingPaymentStore::put(const PendingPayment &payment, Done done)
{
    if (refusedAsUnusable(done))
        return;
    auto it = std::find_if(m_payments.begin(), m_payments.end(),
        [&payment](const PendingPayment &p) { return p.reference == payment.reference; });
    if (it != m_payments.end())
        *it = payment;
    else
        m_payments.append(payment);
    enqueue(std::move(done));
}

void PendingPaymentStore::remove(const QString &reference, Done done)
{
    if (refusedAsUnusable(done))
        return;
    m_payments.removeIf([&reference](const PendingPayment &p) { return p.reference == reference; });
    enqueue(std::move(done));
}

void PendingPaymentStore::enqueue(Done done)
{
    QJsonArray list;
    for (const PendingPayment &p : std::as_const(m_payments))
        list.append(p.toJson());
    const QByteArray bytes
        = QJsonDocument(QJsonObject {{QStringLiteral("payments"), list}}).toJson(QJsonDocument::Indented);
    m_queue.push_back(Write {bytes, std::move(done)});
    emit changed();
    if (!m_busy)
        processNext();
}

void PendingPaymentStore::processNext()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Write write = std::move(m_queue.front());
    m_queue.pop_front();
    QtConcurrent::run(&m_writer, &PrivateFile::writeAtomically, filePath(), write.bytes)
        .then(this, [this, done = std::move(write.done)](const QString &error) {
            if (!error.isEmpty())
                qCCritical(lcStore).noquote() << "the payments in progress could not be saved:" << error;
            if (done)
                done(error.isEmpty());
            processNext();
        });
}
