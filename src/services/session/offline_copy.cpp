/*
 * Keeps one account's cached answers and recent books in memory and mirrors them to a JSON file.
 * Every public accessor goes through ready(), which reads the file on first use and erases the
 * data when the signed-in account's hashed tag differs from the stored owner. Each change restarts
 * a 300 ms single-shot timer; writeNow then serializes the whole state and hands the bytes to a
 * one-thread pool that writes atomically, so writes and erasures reach disk in call order. flush,
 * also run by the destructor, forces a pending write and waits for the pool.
 */
#include "offline_copy.h"

#include "local_storage.h"
#include "logging/logging.h"
#include "private_file.h"
#include "records/json_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {
// The registered instance; the destructor clears it only when it still points at that object.
OfflineCopy *g_copy = nullptr;
const QString kFileName = QStringLiteral("offline-copy.json");
constexpr int kFormat = 1;
} // namespace

OfflineCopy::OfflineCopy(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_account(&LocalStorage::currentAccount)
{
    // A single worker thread keeps queued writes and removals in the order they were started.
    m_writer.setMaxThreadCount(1);
    m_writeLater.setSingleShot(true);
    // Each change restarts the timer, so a burst of changes within 300 ms leads to one write.
    m_writeLater.setInterval(300);
    connect(&m_writeLater, &QTimer::timeout, this, &OfflineCopy::writeNow);
}

OfflineCopy::~OfflineCopy()
{
    // Forces a pending write out before the timer and data are destroyed, and waits for queued
    // work.
    flush();
    if (g_copy == this)
        g_copy = nullptr;
}

OfflineCopy *OfflineCopy::instance()
{
    return g_copy;
}

void OfflineCopy::setInstance(OfflineCopy *copy)
{
    g_copy = copy;
}

QString OfflineCopy::filePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(kFileName);
}

// Example: the same account always gives the same 64-character hex tag, so a stored owner can be
// compared without keeping the address.
QString OfflineCopy::ownerTag(const QString &account) const
{
    // The file names its account without holding its address.
    return QString::fromLatin1(
        QCryptographicHash::hash("ruvo offline copy\n" + account.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool OfflineCopy::ready()
{
    if (m_folder.isEmpty())
        return false;
    // The file is read before owners are compared so m_owner holds the tag from disk.
    if (!m_read) {
        m_read = true;
        readFile();
    }
    const QString account = m_account ? m_account() : QString();
    // Signed out, nothing is served or changed, though the data stays in memory.
    if (account.isEmpty())
        return false;
    const QString owner = ownerTag(account);
    if (m_owner != owner) {
        // Another account's copy is never shown, and not left on disk.
        if (!m_owner.isEmpty()) {
            qCInfo(lcStore) << "the offline copy belonged to another account: erased";
            // erase clears memory and queues the removal; m_owner is set right after, so later
            // writes go under the new account.
            erase();
        }
        m_owner = owner;
    }
    return true;
}

void OfflineCopy::readFile()
{
    // Ensures the folder exists for later writes and clears leftover temporaries before reading.
    QDir(m_folder).mkpath(QStringLiteral("."));
    PrivateFile::removeUnfinishedWrites(QDir(m_folder), kFileName);
    QFile file(filePath());
    if (!file.exists())
        return;
    // The size is checked before reading, and the read itself is capped at the same limit.
    if (file.size() > kMaxFileBytes)
        return setAside(QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
    if (!file.open(QIODevice::ReadOnly))
        return setAside(file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxFileBytes), &error);
    file.close();
    const QJsonObject root = document.object();
    // A parse error, a non-object root, a format other than kFormat or a non-string owner all set
    // the file aside; the reason given is the parse error text when there is one.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || root.value(QStringLiteral("format")).toInt() != kFormat || !root.value(QStringLiteral("owner")).isString())
        return setAside(error.error != QJsonParseError::NoError ? error.errorString()
                                                                : QStringLiteral("not a copy this client wrote"));
    m_owner = root.value(QStringLiteral("owner")).toString();
    // An entry of the wrong shape is left out; the rest stands.
    const QJsonObject answers = root.value(QStringLiteral("answers")).toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue body = entry.value(QStringLiteral("body"));
        const QJsonValue savedAt = entry.value(QStringLiteral("savedAt"));
        // savedAt must be a JSON number; it is stored as whole milliseconds.
        if (body.isString() && savedAt.isDouble())
            m_answers.insert(it.key(), Kept {body.toString().toUtf8(), qint64(savedAt.toDouble())});
    }
    // Books without a string url are skipped, and at most kMaxRecentBooks are loaded, in file
    // order.
    for (const QJsonValue &book : root.value(QStringLiteral("recentBooks")).toArray()) {
        if (book.isObject() && book.toObject().value(QStringLiteral("url")).isString()
            && m_recent.size() < kMaxRecentBooks)
            m_recent.append(book.toObject());
    }
}

void OfflineCopy::setAside(const QString &why)
{
    const QString path = filePath();
    const QString aside = path + QStringLiteral(".damaged");
    // The earlier .damaged file goes first because QFile::rename does not overwrite; if the rename
    // still fails, the file is deleted.
    QFile::remove(aside);
    if (QFile::rename(path, aside))
        m_movedAside = aside;
    else
        QFile::remove(path);
    qCWarning(lcStore).noquote() << "the offline copy cannot be read (" + why + "): set aside, a new one is started";
}

HttpResponse OfflineCopy::Answer::response() const
{
    HttpResponse answer;
    // Always 200, with url and headers left empty.
    answer.status = 200;
    answer.body = body;
    answer.json = JsonDocument::parse(body);
    return answer;
}

std::optional<OfflineCopy::Answer> OfflineCopy::answer(const QString &key)
{
    if (!ready())
        return std::nullopt;
    const auto it = m_answers.constFind(key);
    if (it == m_answers.cend())
        return std::nullopt;
    return Answer {it->body, QDateTime::fromMSecsSinceEpoch(it->savedAtMs)};
}

void OfflineCopy::keepAnswer(const QString &key, const QByteArray &body)
{
    // A single body above kMaxAnswerBytes is ignored, leaving any earlier answer under that key in
    // place.
    if (!ready() || body.size() > kMaxAnswerBytes)
        return;
    m_answers.insert(key, Kept {body, QDateTime::currentMSecsSinceEpoch()});
    const auto keptBytes = [this] {
        qint64 total = 0;
        for (const Kept &k : std::as_const(m_answers))
            total += k.body.size();
        return total;
    };
    // Evicts the oldest by savedAtMs until the limits hold. Example: 64 answers plus a new one
    // drops the oldest; 5 MiB kept plus a new 2 MiB answer drops old answers until the total is at
    // most 6 MiB.
    while (m_answers.size() > kMaxAnswers || keptBytes() > kMaxAnswerBytes) {
        const auto oldest = std::min_element(
            m_answers.begin(), m_answers.end(), [](const Kept &a, const Kept &b) { return a.savedAtMs < b.savedAtMs; });
        m_answers.erase(oldest);
    }
    scheduleWrite();
}

void OfflineCopy::forgetAnswer(const QString &key)
{
    // A write is scheduled only when an entry was actually removed.
    if (ready() && m_answers.remove(key))
        scheduleWrite();
}

QList<QJsonObject> OfflineCopy::recentBooks()
{
    return ready() ? m_recent : QList<QJsonObject>();
}

void OfflineCopy::noteBookOpened(const QJsonObject &book)
{
    const QString url = book.value(QStringLiteral("url")).toString();
    if (!ready() || url.isEmpty())
        return;
    // An earlier entry with the same url is removed, so the book appears once, at the front.
    m_recent.removeIf([&url](const QJsonObject &b) { return b.value(QStringLiteral("url")).toString() == url; });
    m_recent.prepend(book);
    if (m_recent.size() > kMaxRecentBooks)
        m_recent.resize(kMaxRecentBooks);
    scheduleWrite();
    emit recentBooksChanged();
}

void OfflineCopy::clearMemory()
{
    // The signal is emitted only when there were books to drop; m_read stays set, so the file is
    // not read again.
    const bool hadBooks = !m_recent.isEmpty();
    m_answers.clear();
    m_recent.clear();
    m_owner.clear();
    if (hadBooks)
        emit recentBooksChanged();
}

void OfflineCopy::erase()
{
    // Stopped first so a pending write of the old state cannot run after the removal.
    m_writeLater.stop();
    clearMemory();
    const QString path = filePath();
    if (path.isEmpty())
        return;
    // After any write already handed to the writer, so nothing comes back.
    m_writer.start([path] {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".damaged"));
    });
}

void OfflineCopy::flush()
{
    // Only a write still waiting on the timer is forced; waitForDone then blocks until the worker
    // is idle.
    if (m_writeLater.isActive()) {
        m_writeLater.stop();
        writeNow();
    }
    m_writer.waitForDone();
}

void OfflineCopy::scheduleWrite()
{
    m_writeLater.start();
}

void OfflineCopy::writeNow()
{
    // Nothing is written while no account owns the copy, e.g. after a sign-out erase until ready()
    // claims it again.
    if (m_owner.isEmpty())
        return;
    QJsonObject answers;
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
        answers.insert(it.key(),
            QJsonObject {{QStringLiteral("savedAt"), double(it->savedAtMs)},
                {QStringLiteral("body"), QString::fromUtf8(it->body)}});
    QJsonArray recent;
    for (const QJsonObject &book : std::as_const(m_recent))
        recent.append(book);
    // The bytes are built on this thread, so the worker touches only its captured copies and never
    // the members.
    const QByteArray bytes = QJsonDocument(
        QJsonObject {{QStringLiteral("format"), kFormat}, {QStringLiteral("owner"), m_owner},
            {QStringLiteral("answers"), answers},
            {QStringLiteral("recentBooks"),
                recent}}).toJson(QJsonDocument::Compact);
    const QString path = filePath();
    m_writer.start([path, bytes] {
        const QString error = PrivateFile::writeAtomically(path, bytes);
        if (!error.isEmpty())
            qCWarning(lcStore).noquote() << "the offline copy could not be written:" << error;
    });
}
