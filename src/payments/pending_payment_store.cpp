/*
 * Keeps the card payments in progress in one JSON file, holding a list of records and a list of
 * what could not be read. open() must run first: it reads the file record by record, or moves a
 * file that does not parse aside and salvages the whole records from its bytes. Every change edits
 * the lists in memory, then enqueue() serialises a full snapshot, and processNext() writes
 * snapshots one at a time on a one-thread pool, calling each caller's Done in order. When the file
 * could be neither read nor moved, m_unusable blocks every write so the file is not replaced.
 */
#include "pending_payment_store.h"

#include "logging/logging.h"
#include "services/session/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kFileName = QStringLiteral("pending-payments.json");
// Larger files are not read at all; open() treats them like any other unreadable file and moves
// them aside.
constexpr qint64 kLongestFile = 1024 * 1024;
constexpr qsizetype kLongestKeptText = 64 * 1024; // the whole broken file stays aside

// What can still be read of a record's member in broken text.
QString memberInText(const QString &text, const QString &name, const QString &valuePattern)
{
    // Builds a pattern such as "amount"\s*:\s* followed by valuePattern; group 1 of valuePattern
    // is returned, or an empty string when nothing matches.
    const QRegularExpression member(QStringLiteral("\"%1\"\\s*:\\s*%2").arg(name, valuePattern));
    return member.match(text).captured(1);
}

} // namespace

QJsonObject UnreadablePayment::toJson() const
{
    return QJsonObject {{QStringLiteral("kept"), kept}, {QStringLiteral("pay_again_chosen"), payAgainChosen},
        {QStringLiteral("settled"), settled}};
}

UnreadablePayment UnreadablePayment::fromKept(const QJsonValue &kept)
{
    UnreadablePayment u;
    u.kept = kept;
    // A kept object is read member by member: the amount may be a JSON number or a text of digits,
    // and anything else leaves it at -1.
    if (kept.isObject()) {
        const QJsonObject o = kept.toObject();
        // The wrapper that salvage writes ({file, text}) is read through its text, while kept
        // still holds the whole wrapper so it is written back unchanged.
        if (o.contains(QStringLiteral("text"))) { // the rest of a broken file
            UnreadablePayment rest = fromKept(o.value(QStringLiteral("text")));
            rest.kept = kept;
            return rest;
        }
        u.reference = o.value(QStringLiteral("reference")).toString();
        u.account = o.value(QStringLiteral("account")).toString();
        const QJsonValue amount = o.value(QStringLiteral("amount"));
        bool ok = amount.isDouble();
        u.amount = ok ? amount.toInteger() : amount.toString().toLongLong(&ok);
        if (!ok)
            u.amount = -1;
    } else if (kept.isString()) {
        const QString text = kept.toString();
        // In broken text only a quoted value of 1 to 200 characters without quotes or backslashes
        // counts, so "reference": "ab12" gives ab12.
        u.reference = memberInText(text, QStringLiteral("reference"), QStringLiteral("\"([^\"\\\\]{1,200})\""));
        u.account = memberInText(text, QStringLiteral("account"), QStringLiteral("\"([^\"\\\\]{1,200})\""));
        bool ok = false;
        // The digits may be quoted and must be followed by a quote, comma, brace or blank:
        // "amount": 1250, gives 1250, while digits cut off at the very end of the text match
        // nothing and the amount stays -1.
        u.amount
            = memberInText(text, QStringLiteral("amount"), QStringLiteral("\"?([0-9]{1,15})[\",}\\s]")).toLongLong(&ok);
        if (!ok)
            u.amount = -1;
    }
    return u;
}

UnreadablePayment UnreadablePayment::fromJson(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    // A value without a kept member is taken as the kept record itself, with both flags false.
    if (!value.isObject() || !o.contains(QStringLiteral("kept")))
        return fromKept(value);
    UnreadablePayment u = fromKept(o.value(QStringLiteral("kept")));
    u.payAgainChosen = o.value(QStringLiteral("pay_again_chosen")).toBool();
    u.settled = o.value(QStringLiteral("settled")).toBool();
    return u;
}

PendingPaymentStore::PendingPaymentStore(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    // One thread makes the writes run one after another, in the order processNext starts them.
    m_writer.setMaxThreadCount(1);
}

PendingPaymentStore::~PendingPaymentStore()
{
    // After waitForDone no write is running, so the file can be written here without racing the
    // pool.
    m_writer.waitForDone();
    // Writes still queued at quit: the state in memory is the last one asked for.
    if (!m_queue.empty()) {
        // Each queued write is a full snapshot, so only the newest one needs writing; the older
        // ones would be replaced by it anyway.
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
    // No file means no payments in progress; nothing is written until the first change.
    if (!info.exists())
        return;
    QString problem;
    QByteArray bytes;
    QJsonObject root;
    QFile file(filePath());
    // For a directory or an oversized file nothing is read, so bytes stays empty and salvage later
    // takes back no record.
    if (!info.isFile() || info.size() > kLongestFile) {
        problem = QStringLiteral("it is not a file of ours");
    } else if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        bytes = file.readAll();
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        // doc.object() is empty after a parse failure or for a top-level array, so root is only
        // used when problem stays empty.
        root = doc.object();
        if (error.error != QJsonParseError::NoError)
            problem = error.errorString();
        else if (!root.value(QStringLiteral("payments")).isArray())
            problem = QStringLiteral("no list");
    }
    file.close();
    // A readable file is taken as it is: no write is queued, so the file on disk is untouched
    // until the first change.
    if (problem.isEmpty())
        return readRecords(root);

    // It may hold the only trace of a payment: kept for support, not deleted.
    const QString aside = filePath() + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
    // The UTC suffix, down to the millisecond, makes each aside name differ by when it was moved.
    if (!QDir().rename(filePath(), aside)) {
        // Neither read nor moved: writing would replace it, so nothing is written.
        m_unusable = true;
        // Up to kLongestKeptText bytes are kept in memory and shown, so the user is still told
        // although nothing can be saved.
        m_unreadable.append(UnreadablePayment::fromKept(QString::fromUtf8(bytes.left(kLongestKeptText))));
        qCCritical(lcStore).noquote() << "the payments in progress could not be read (" + problem
                + ") nor moved aside; no payment can start until"
                                      << filePath() << "is readable";
        return;
    }
    qCCritical(lcStore).noquote() << "the payments in progress could not be read (" + problem + "); moved to" << aside;
    // salvage works on the bytes read before the move, so taking records back does not depend on
    // reading the aside file.
    salvage(bytes, QFileInfo(aside).fileName());
    // What was taken back, and what must be told, are on record again in a file that reads.
    enqueue({});
}

void PendingPaymentStore::readRecords(const QJsonObject &file)
{
    for (const QJsonValue &value : file.value(QStringLiteral("payments")).toArray()) {
        // A non-object element yields an empty object, which fromJson refuses, so it goes to
        // m_unreadable exactly as found.
        if (auto payment = PendingPayment::fromJson(value.toObject()); payment && value.isObject()) {
            m_payments.append(*payment);
        } else {
            qCCritical(lcStore) << "a payment record cannot be read; it is kept as it is and shown";
            m_unreadable.append(UnreadablePayment::fromKept(value));
        }
    }
    // Entries already on record as unreadable come back with their flags, so unreadableFor keeps
    // hiding those the user already answered.
    for (const QJsonValue &value : file.value(QStringLiteral("unreadable")).toArray())
        m_unreadable.append(UnreadablePayment::fromJson(value));
}

void PendingPaymentStore::salvage(const QByteArray &broken, const QString &asideName)
{
    // The objects one level inside the file's lists are records: each whole
    // one is taken back; the broken rest is kept as text and told.
    int depth = 0;
    qsizetype recordStart = -1;
    qsizetype lastEnd = 0;
    bool inText = false;
    bool escaped = false;
    // Example: in {"payments":[{"reference":"a","amount":5}]} the first { takes depth to 1 and [
    // to 2, so the record's { is seen at depth 2 and starts a record; its } brings depth back to 2
    // and the span is parsed on its own. Objects nested inside a record open at depth 3 or more
    // and leave recordStart alone.
    for (qsizetype i = 0; i < broken.size(); ++i) {
        const char c = broken.at(i);
        // Brackets inside quoted text do not count, and an escaped character such as \" inside a
        // string does not end the text.
        if (inText) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inText = false;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '{' || c == '[') {
            if (c == '{' && depth == 2)
                recordStart = i;
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            // Only a } whose record start was seen counts, so a stray closing brace in garbled
            // bytes parses nothing.
            if (c == '}' && depth == 2 && recordStart >= 0) {
                const QJsonObject object
                    = QJsonDocument::fromJson(broken.mid(recordStart, i + 1 - recordStart)).object();
                // A record with a kept member is an unreadable entry written earlier; the others
                // are payments, or kept as found when fromJson refuses them, including a span that
                // does not parse and so gives an empty object.
                if (object.contains(QStringLiteral("kept")))
                    m_unreadable.append(UnreadablePayment::fromJson(object));
                else if (auto payment = PendingPayment::fromJson(object))
                    m_payments.append(*payment);
                else
                    m_unreadable.append(UnreadablePayment::fromKept(object));
                recordStart = -1;
                // lastEnd marks where the trailing rest begins when the file breaks between
                // records.
                lastEnd = i + 1;
            }
        }
    }
    // Whatever came after the last whole record (all of it for an empty or
    // garbled file) may have been a payment: the user is told either way.
    const QByteArray rest = broken.mid(recordStart >= 0 ? recordStart : lastEnd);
    // When the file breaks inside a record, recordStart still points at that record, so the rest
    // starts with the partial record rather than after the last whole one.
    UnreadablePayment told = UnreadablePayment::fromKept(QString::fromUtf8(rest.left(kLongestKeptText)));
    // The text is wrapped with the aside file's name, and fromKept reads such a wrapper back
    // through its text member.
    told.kept = QJsonObject {{QStringLiteral("file"), asideName}, {QStringLiteral("text"), told.kept}};
    m_unreadable.append(told);
    qCWarning(lcStore).noquote() << m_payments.size() << "payment records taken back from the broken file";
}

QList<UnreadablePayment> PendingPaymentStore::unreadableFor(const QString &account) const
{
    QList<UnreadablePayment> told;
    for (const UnreadablePayment &u : m_unreadable) {
        // An entry with no readable account is shown to every account, since it could belong to
        // any of them.
        if (!u.payAgainChosen && !u.settled && (u.account.isEmpty() || u.account == account))
            told.append(u);
    }
    return told;
}

void PendingPaymentStore::markUnreadableSettled(const QString &reference, Done done)
{
    for (UnreadablePayment &u : m_unreadable) {
        // An empty reference marks nothing, while a match marks every entry carrying that
        // reference.
        if (!reference.isEmpty() && u.reference == reference)
            u.settled = true;
    }
    // The in-memory marks stay even when nothing can be written, and changed lets views show them;
    // done still receives false.
    if (refusedAsUnusable(done))
        return emit changed();
    enqueue(std::move(done));
}

void PendingPaymentStore::choosePayAgain(const QString &account, Done done)
{
    for (UnreadablePayment &u : m_unreadable) {
        // Entries with no readable account are marked too, matching the ones unreadableFor showed
        // to this account.
        if (u.account.isEmpty() || u.account == account)
            u.payAgainChosen = true;
    }
    if (refusedAsUnusable(done))
        return emit changed();
    enqueue(std::move(done));
}

QList<PendingPayment> PendingPaymentStore::forAccount(const QString &account) const
{
    QList<PendingPayment> mine;
    for (const PendingPayment &p : m_payments) {
        // An empty account matches no record, not even records whose own account is empty.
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
    // done is posted to the event loop, so it never runs before the caller's own call has
    // returned.
    if (m_unusable && done)
        QMetaObject::invokeMethod(
            this, [done] { done(false); }, Qt::QueuedConnection);
    return m_unusable;
}

void PendingPaymentStore::put(const PendingPayment &payment, Done done)
{
    // Unlike the marks on unreadable entries, the payment list is left unchanged when nothing can
    // be written.
    if (refusedAsUnusable(done))
        return;
    auto it = std::find_if(m_payments.begin(), m_payments.end(),
        [&payment](const PendingPayment &p) { return p.reference == payment.reference; });
    // Replacing in place keeps one record per reference as long as every change goes through put.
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
    // Removing an unknown reference still writes a snapshot and calls done.
    m_payments.removeIf([&reference](const PendingPayment &p) { return p.reference == reference; });
    enqueue(std::move(done));
}

void PendingPaymentStore::enqueue(Done done)
{
    // The snapshot is taken now, so later changes do not slip into this write, and snapshots reach
    // disk in call order.
    QJsonArray list;
    for (const PendingPayment &p : std::as_const(m_payments))
        list.append(p.toJson());
    QJsonObject file {{QStringLiteral("payments"), list}};
    // The unreadable key is left out when empty; readRecords treats a missing key as an empty
    // list.
    if (!m_unreadable.isEmpty()) {
        QJsonArray kept;
        for (const UnreadablePayment &u : std::as_const(m_unreadable))
            kept.append(u.toJson());
        file.insert(QStringLiteral("unreadable"), kept);
    }
    const QByteArray bytes = QJsonDocument(file).toJson(QJsonDocument::Indented);
    m_queue.push_back(Write {bytes, std::move(done)});
    // changed fires as soon as memory changes, before the file is written.
    emit changed();
    // While a write is in flight the new snapshot waits in the queue; that write's continuation
    // starts it.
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
    // The continuation is given this as its context, so it runs on this object's thread and
    // m_queue and m_busy are only touched there.
    QtConcurrent::run(&m_writer, &PrivateFile::writeAtomically, filePath(), write.bytes)
        .then(this, [this, done = std::move(write.done)](const QString &error) {
            // A failed write is reported to its own done; the next snapshot is still attempted and
            // holds the same changes plus any later ones.
            if (!error.isEmpty())
                qCCritical(lcStore).noquote() << "the payments in progress could not be saved:" << error;
            if (done)
                done(error.isEmpty());
            // Chaining from the continuation keeps exactly one write in flight; m_busy stays true
            // until the queue is drained.
            processNext();
        });
}
