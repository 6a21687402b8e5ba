#pragma once

#include "services/http/http_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <optional>

// The library as the signed-in account last saw it: the last good answers of
// the catalogue screens (class list, books of each class, profile, About) and
// the books opened last, so the screens open at once and without a
// connection. One private file (0600) in the data folder, owned by one
// account: another account finds it empty, sign-out erases it, and a file
// that cannot be read is set aside and started again. Written whole through a
// rename on a thread of its own, a moment after the last change.
class OfflineCopy : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        QByteArray body;
        QDateTime savedAt;
        // As if it had just come: a 200 answer, its JSON decoded (none when it no longer decodes).
        HttpResponse response() const;
    };

    // folder: the data folder; empty keeps nothing.
    explicit OfflineCopy(const QString &folder, QObject *parent = nullptr);
    ~OfflineCopy() override;

    static OfflineCopy *instance();
    static void setInstance(OfflineCopy *copy);

    // The account the copy belongs to: the signed-in one by default.
    using AccountSource = std::function<QString()>;
    void setAccountSource(AccountSource source) { m_account = std::move(source); }

    // The last good answer kept under key for the signed-in account.
    std::optional<Answer> answer(const QString &key);
    // Keeps body as the last good answer under key (replacing the one before).
    void keepAnswer(const QString &key, const QByteArray &body);
    // Drops the answer kept under key (one that no longer reads).
    void forgetAnswer(const QString &key);

    // The books opened last, most recent first, each as its catalogue record.
    QList<QJsonObject> recentBooks();
    // Puts book first among the recent books (once; at most kMaxRecentBooks).
    void noteBookOpened(const QJsonObject &book);

    // Sign-out: forgets everything and removes the file (after any write under way).
    void erase();
    // Waits until every write asked for so far is on disk (tests, exit).
    void flush();

    QString filePath() const;
    // The name the unreadable file was moved to, if that happened this run.
    QString movedAsideFile() const { return m_movedAside; }

    static constexpr int kMaxRecentBooks = 6;
    static constexpr int kMaxAnswers = 64; // the oldest go first
    // Every answer together, so that the file, its texts escaped, stays well
    // inside what is read back.
    static constexpr qint64 kMaxAnswerBytes = 6 * 1024 * 1024;
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

signals:
    void recentBooksChanged();

private:
    struct Kept
    {
        QByteArray body;
        qint64 savedAtMs = 0;
    };
    // Reads the file once; forgets what belongs to another account.
    bool ready();
    void readFile();
    void setAside(const QString &why);
    void clearMemory();
    void scheduleWrite();
    void writeNow();
    QString ownerTag(const QString &account) const;

    QString m_folder;
    AccountSource m_account;
    bool m_read = false;
    QString m_owner; // tag of the account the copy in memory belongs to
    QHash<QString, Kept> m_answers;
    QList<QJsonObject> m_recent;
    QString m_movedAside;
    QTimer m_writeLater;
    QThreadPool m_writer; // one thread: writes and removals land in call order
};
