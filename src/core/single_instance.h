#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One client per data folder: the first start holds a lock file in the folder
// and listens on a local socket named after it; a later start asks the first
// to come forward and ends. A lock left by a crashed client is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary, // this process runs the client
        Secondary, // another client runs and was asked to come forward
        Unchecked, // the lock could not be made (a read-only folder): run anyway
    };

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to the running client. Waits at most about
    // two seconds, before any window exists.
    Role claim();
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked this client to come forward.
    void activationRequested();

private:
    bool askRunningClient() const;
    void listen();

    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
