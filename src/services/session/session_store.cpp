/*
 * Keeps the client's session values in memory, loads them from a private JSON file in the data
 * folder at open(), and saves every change as a snapshot. open() checks or creates the folder,
 * moves an unreadable file aside, then asks SecretStore to read or clear the token, and reports
 * the result with opened() through finishOpen. setValues, signOut and the move of a token from the
 * file into the keychain each enqueue a copy of m_values together with a token action. processNext
 * runs one operation at a time: it updates the keychain first, then writeFile writes the file on
 * the single-thread pool, and that write's continuation starts the next operation. If the keychain
 * fails, useFileForToken keeps the token in the file for the rest of the run.
 */
#include "session_store.h"

#include "logging/logging.h"
#include "private_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Longer files are not a session of ours: they are moved aside unread.
constexpr qint64 longestSessionFile = 1024 * 1024;

// What the user is told when the data folder cannot be used: which folder,
// and what to do about it.
QString folderAdvice()
{
    return QStringLiteral(" يمكنك أيضا اختيار مجلد آخر بضبط المتغير RUVO_DATA_DIR، ثم أعد تشغيل البرنامج.");
}

// Written beside the session keys while the token is in the keychain: whether
// the keychain holds this session's token. The file is written last, so a run
// that ends before the keychain has caught up (a sign-out, then quit) cannot
// hand a token back that the session no longer has. Files without the member
// come from a version that did not write it; their keychain token is trusted.
const QString tokenInKeychainMember = QStringLiteral("/token-in-keychain");

// setValues only ever stores these three types, so a member of any other type in the file did not
// come from this store and is skipped at open.
bool isStorableValue(const QJsonValue &v)
{
    return v.isString() || v.isBool() || v.isNull();
}

} // namespace

SessionStore::SessionStore(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_secrets(m_options.keychainService)
{
    // With one thread, two writes of the file never overlap, and they finish in the order they
    // were started.
    m_writer.setMaxThreadCount(1);
}

SessionStore::~SessionStore()
{
    // Waits for a write that is already running; its continuation has not run yet, so m_busy can
    // still be true. m_values already holds every change queued after that write, so one
    // synchronous write of the current state replaces them all.
    m_writer.waitForDone();
    // Writes still queued at quit: the state of the last call is the one in
    // memory, so it is written once, now, on this thread.
    if (m_busy || !m_queue.empty()) {
        const QString error = PrivateFile::writeAtomically(filePath(), fileBytes(m_values));
        if (!error.isEmpty())
            qCWarning(lcStore).noquote() << "the session could not be saved at quit:" << error;
    }
}

QString SessionStore::filePath() const
{
    return QDir(m_options.folder).filePath(QStringLiteral("session.json"));
}

void SessionStore::open()
{
    const QString folder = QDir::toNativeSeparators(m_options.folder);
    const QFileInfo folderInfo(m_options.folder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return finishOpen(false,
            QStringLiteral("مجلد البيانات %1 ليس مجلدا: يوجد ملف بهذا الاسم. انقل هذا الملف أو احذفه.").arg(folder)
                + folderAdvice());
    if (!folderInfo.exists()) {
        if (!QDir().mkpath(m_options.folder))
            return finishOpen(false,
                QStringLiteral("تعذر إنشاء مجلد البيانات %1. تحقق من أن لحسابك صلاحية الكتابة في المجلد الذي يحويه.")
                        .arg(folder)
                    + folderAdvice());
        QFile::setPermissions(m_options.folder, kPrivate | QFileDevice::ExeOwner);
    }
    if (!QFileInfo(m_options.folder).isWritable())
        return finishOpen(false,
            QStringLiteral("لا يمكن الكتابة في مجلد البيانات %1. امنح حسابك صلاحية الكتابة فيه.").arg(folder)
                + folderAdvice());
    PrivateFile::removeUnfinishedWrites(QDir(m_options.folder), QStringLiteral("session.json"));

    const QFileInfo info(filePath());
    // A broken symbolic link reports exists() false but isSymLink() true; it is still handled
    // here, fails to open, and is moved aside.
    if (info.exists() || info.isSymLink()) {
        QString problem;
        QJsonObject stored;
        QFile file(filePath());
        if (info.isDir()) {
            problem = QStringLiteral("a folder stands in its place");
        } else if (info.size() > longestSessionFile) {
            problem = QStringLiteral("it is %1 bytes long").arg(info.size());
        } else if (!file.open(QIODevice::ReadOnly)) {
            problem = file.errorString();
        } else {
            QJsonParseError error {};
            const QJsonDocument doc = QJsonDocument::fromJson(file.read(longestSessionFile), &error);
            if (error.error != QJsonParseError::NoError)
                problem = error.errorString();
            else if (!doc.isObject())
                problem = QStringLiteral("it is not a JSON object");
            // On a parse error or a document that is not an object, doc.object() is empty, so a
            // file that is moved aside adds no values.
            stored = doc.object();
        }
        file.close();
        if (!problem.isEmpty()) {
            // The suffix is the UTC time as yyyyMMdd-hhmmss; m_movedAside stays set, and that
            // makes the keychain token be cleared below.
            m_movedAside = filePath() + QStringLiteral(".unreadable-")
                + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
            if (!QDir().rename(filePath(), m_movedAside))
                return finishOpen(false,
                    QStringLiteral("تعذرت قراءة ملف الجلسة %1 وتعذر نقله جانبا. انقله أو احذفه.")
                            .arg(QDir::toNativeSeparators(filePath()))
                        + folderAdvice());
            qCWarning(lcStore).noquote() << "the session file could not be read (" + problem + "); it was moved to"
                                         << m_movedAside << "and a new session starts";
        }
        // take() drops the marker so it never reaches m_values; fileBytes writes it anew from the
        // current token on each save.
        if (stored.value(tokenInKeychainMember).isBool())
            m_keychainHoldsToken = stored.take(tokenInKeychainMember).toBool();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (isStorableValue(it.value()))
                m_values.insert(it.key(), it.value());
            else
                qCWarning(lcStore).noquote() << "ignoring the stored member" << it.key() << "of unexpected type";
        }
    }

    std::optional<QString> tokenFromFile;
    if (m_values.value(tokenKey).isString())
        tokenFromFile = m_values.value(tokenKey).toString();

    if (!m_options.useKeychain) {
        if (tokenFromFile)
            qCWarning(lcStore) << "the sign-in token is kept in the private session file";
        return finishOpen(true, {});
    }
    // A moved-aside file, or a file that says false and has no token of its own, clears the
    // keychain entry. A file without the marker leaves m_keychainHoldsToken empty, and an empty
    // optional does not compare equal to false, so such a file goes on to read the keychain.
    if (!m_movedAside.isEmpty() || (m_keychainHoldsToken == false && !tokenFromFile)) {
        // A fresh session must not inherit the token of the one that was lost,
        // nor a session signed out its keychain entry left behind.
        m_secrets.remove(tokenKey, [this](SecretStore::Outcome outcome) {
            if (outcome == SecretStore::Outcome::Unavailable)
                useFileForToken(QStringLiteral("no keyring is reachable"));
            else
                m_keychainActive = true;
            finishOpen(true, {});
        });
        return;
    }
    loadTokenFromKeychain(tokenFromFile);
}

void SessionStore::loadTokenFromKeychain(std::optional<QString> tokenFromFile)
{
    m_secrets.read(tokenKey, [this, tokenFromFile](SecretStore::Outcome outcome, std::optional<QString> token) {
        if (outcome == SecretStore::Outcome::Unavailable) {
            useFileForToken(QStringLiteral("no keyring is reachable"));
            return finishOpen(true, {});
        }
        // Set before enqueue, so processNext sends the Write to the keychain and fileBytes leaves
        // the token out of the file.
        m_keychainActive = true;
        // A token in the file wins over one in the keychain: it is written into the keychain, and
        // the save that follows drops it from the file.
        if (tokenFromFile) {
            // Left in the file by a run without a keyring: move it into the keychain.
            m_values.insert(tokenKey, *tokenFromFile);
            enqueue(TokenAction::Write, {});
        } else if (token) {
            m_values.insert(tokenKey, *token);
        }
        finishOpen(true, {});
    });
}

void SessionStore::useFileForToken(const QString &reason)
{
    // Returns when the file is already in use, so the warning is logged once per switch.
    if (!m_options.useKeychain && !m_keychainActive)
        return;
    // With both flags false, processNext skips the keychain and fileBytes keeps the token in the
    // file.
    m_options.useKeychain = false;
    m_keychainActive = false;
    qCWarning(lcStore).noquote() << reason + QStringLiteral("; the sign-in token is kept in the private session file");
}

void SessionStore::finishOpen(bool ok, const QString &error)
{
    if (!ok)
        qCCritical(lcStore).noquote() << "the session store cannot be opened:" << error;
    // Queued, so opened() is never emitted from inside open(), even on the early failure paths,
    // and a receiver connected right after the call still gets it.
    QMetaObject::invokeMethod(
        this, [this, ok, error] { emit opened(ok, error); }, Qt::QueuedConnection);
}

std::optional<QString> SessionStore::getString(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    if (v.isString())
        return v.toString();
    // Only debug builds check this; a release build returns no value for a boolean.
    Q_ASSERT_X(v.isUndefined() || v.isNull(), "SessionStore::getString", "the key holds a boolean");
    return std::nullopt;
}

bool SessionStore::getBool(const QString &key) const
{
    const QJsonValue v = m_values.value(key);
    Q_ASSERT_X(!v.isString(), "SessionStore::getBool", "the key holds a text");
    return v.toBool(false);
}

bool SessionStore::isLoggedIn() const
{
    // True only for a text token; a null token, which setValue stores for an invalid QVariant,
    // reads as signed out.
    return getString(tokenKey).has_value();
}

void SessionStore::setValue(const QString &key, const QVariant &value, Done done)
{
    setValues({{key, value}}, std::move(done));
}

void SessionStore::setValues(const Values &values, Done done)
{
    TokenAction action = TokenAction::None;
    for (const auto &[key, value] : values) {
        QJsonValue stored;
        // Conversion: invalid or null becomes JSON null, a bool stays a bool, and anything else is
        // stored as its text, so an int 5 becomes "5".
        if (!value.isValid() || value.isNull())
            stored = QJsonValue(QJsonValue::Null);
        else if (value.typeId() == QMetaType::Bool)
            stored = value.toBool();
        else
            stored = value.toString();
        m_values.insert(key, stored);
        // When several entries name the token, the last one decides: a text writes it to the
        // keychain, null removes it.
        if (key == tokenKey)
            action = stored.isString() ? TokenAction::Write : TokenAction::Remove;
    }
    // Called even when the action is None, so every call gets its own snapshot and its own done
    // callback.
    enqueue(action, std::move(done));
}

void SessionStore::signOut(Done done)
{
    // Clears every key, not only the token; when the keychain is in use, the file is then written
    // with only the marker, set to false.
    m_values = QJsonObject();
    enqueue(TokenAction::Remove, std::move(done));
}

void SessionStore::enqueue(TokenAction action, Done done)
{
    // The snapshot is a copy of m_values taken now, so later calls cannot change what this
    // operation writes, and operations are saved in call order.
    m_queue.push_back(Operation {m_values, action, std::move(done)});
    if (!m_busy)
        processNext();
}

void SessionStore::processNext()
{
    if (m_queue.empty()) {
        // Cleared only here, so while the queue drains, enqueue never starts a second chain.
        m_busy = false;
        return;
    }
    m_busy = true;
    Operation op = std::move(m_queue.front());
    m_queue.pop_front();
    // Without a keychain or a token change, only the file is written.
    if (!m_keychainActive || op.tokenAction == TokenAction::None)
        return writeFile(std::move(op));

    // op is copied into the lambda, which is mutable so it can move op into writeFile. On
    // Unavailable, the switch to the file happens before writeFile, so fileBytes then keeps this
    // snapshot's token in the file.
    auto afterKeychain = [this, op](SecretStore::Outcome outcome) mutable {
        if (outcome == SecretStore::Outcome::Unavailable)
            useFileForToken(QStringLiteral("the keychain refused the sign-in token"));
        writeFile(std::move(op));
    };
    if (op.tokenAction == TokenAction::Write)
        m_secrets.write(tokenKey, op.snapshot.value(tokenKey).toString(), std::move(afterKeychain));
    else
        m_secrets.remove(tokenKey, std::move(afterKeychain));
}

QByteArray SessionStore::fileBytes(const QJsonObject &snapshot) const
{
    QJsonObject out = snapshot;
    // Example: with the keychain active and a token set, the file gets "/token-in-keychain": true
    // and no token; after signOut it gets false.
    if (m_keychainActive) {
        out.insert(tokenInKeychainMember, out.value(tokenKey).isString());
        out.remove(tokenKey);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Indented);
}

void SessionStore::writeFile(Operation op)
{
    const QByteArray bytes = fileBytes(op.snapshot);
    // The continuation runs on this object's thread and only then calls processNext, so the next
    // operation starts after this write has finished.
    QtConcurrent::run(&m_writer, &PrivateFile::writeAtomically, filePath(), bytes)
        .then(this, [this, done = std::move(op.done)](const QString &error) {
            if (!error.isEmpty())
                qCWarning(lcStore).noquote() << "the session could not be saved:" << error;
            // done gets true only when the file write succeeded; after a keychain failure that
            // fell back to the file, it still reports the file's result.
            if (done)
                done(error.isEmpty());
            processNext();
        });
}
