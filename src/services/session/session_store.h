#pragma once

#include "secret_store.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QThreadPool>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>

// The one persistent key-value store of the client: session.json in the data
// folder, private to the user and replaced atomically. Reads come from memory;
// writes change memory at once and are persisted one at a time in call order.
// The sign-in token lives in the OS keychain when one is reachable, else in the
// private file.
class SessionStore : public QObject
{
    Q_OBJECT
public:
    static inline const QString tokenKey = QStringLiteral("/token-key");
    static inline const QString isLoginKey = QStringLiteral("/is_login-key");
    static inline const QString userDataKey = QStringLiteral("/user-data-key");
    static inline const QString emailKey = QStringLiteral("/email-key");
    static inline const QString idKey = QStringLiteral("/id-key");

    struct Options
    {
        QString folder;
        bool useKeychain = true;
        QString keychainService = QStringLiteral("RUVO");
    };

    explicit SessionStore(Options options, QObject *parent = nullptr);
    ~SessionStore() override;

    // Loads the file (and the token from the keychain); emits opened() once.
    void open();

    std::optional<QString> getString(const QString &key) const;
    bool getBool(const QString &key) const;
    bool isLoggedIn() const;

    using Done = std::function<void(bool ok)>;
    // value: a text, a boolean, or an invalid/null QVariant for "no value".
    void setValue(const QString &key, const QVariant &value, Done done = {});
    using Values = QList<QPair<QString, QVariant>>;
    // Several keys written as one snapshot; done runs once, when it is persisted.
    void setValues(const Values &values, Done done = {});
    void signOut(Done done = {});

    QString filePath() const;
    bool tokenInKeychain() const { return m_keychainActive; }
    // The name the unreadable file was moved to at open, if that happened.
    QString movedAsideFile() const { return m_movedAside; }
    // Number of writes still being persisted.
    int pendingWrites() const { return int(m_queue.size()) + (m_busy ? 1 : 0); }

signals:
    void opened(bool ok, const QString &error);

private:
    enum class TokenAction { None, Write, Remove };
    struct Operation
    {
        QJsonObject snapshot;
        TokenAction tokenAction = TokenAction::None;
        Done done;
    };

    void finishOpen(bool ok, const QString &error);
    void loadTokenFromKeychain(std::optional<QString> tokenFromFile);
    void useFileForToken(const QString &reason);
    void enqueue(TokenAction action, Done done);
    void processNext();
    void writeFile(Operation op);
    QByteArray fileBytes(const QJsonObject &snapshot) const;

    Options m_options;
    SecretStore m_secrets;
    QJsonObject m_values;
    bool m_keychainActive = false;
    std::optional<bool> m_keychainHoldsToken; // as the file says; no value in older files
    bool m_busy = false;
    QString m_movedAside;
    std::deque<Operation> m_queue;
    QThreadPool m_writer;
};
