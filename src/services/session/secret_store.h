#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Asynchronous access to one secret in the operating system's keychain.
// Every error is reported; nothing waits in a nested event loop.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Ok, NotFound, Unavailable };

    explicit SecretStore(QString service, QObject *parent = nullptr);

    using ReadDone = std::function<void(Outcome, std::optional<QString>)>;
    using WriteDone = std::function<void(Outcome)>;

    void read(const QString &key, ReadDone done);
    void write(const QString &key, const QString &value, WriteDone done);
    void remove(const QString &key, WriteDone done);

private:
    QString m_service;
};
