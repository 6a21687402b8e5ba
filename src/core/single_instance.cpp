#include "single_instance.h"

#include "logging/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray activateMessage = QByteArrayLiteral("activate\n");

QString userName()
{
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("USERNAME") : name;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(dataFolder)
{
    // Local socket names are short and global on Windows: a hash of the user
    // and the folder keeps them apart.
    const QByteArray key = (userName() + QLatin1Char('\n') + QDir(dataFolder).absolutePath()).toUtf8();
    m_serverName = QStringLiteral("ruvo-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one known message is read; anything else is dropped.
                if (socket->bytesAvailable() > activateMessage.size()) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == activateMessage) {
                    qCInfo(lcApp) << "a second start asked this client to come forward";
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lock)
        m_lock->unlock();
}

SingleInstance::Role SingleInstance::claim()
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return Role::Unchecked;
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("ruvo.lock")));
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(2000);
    while (true) {
        if (m_lock->tryLock(0)) {
            listen();
            return Role::Primary;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcApp) << "the single-instance lock cannot be made in" << m_folder;
            m_lock.reset();
            return Role::Unchecked;
        }
        // The holder may still be starting and not listening yet.
        if (askRunningClient())
            return Role::Secondary;
        if (deadline.hasExpired())
            break;
        QThread::msleep(100);
    }
    qint64 pid = 0;
    m_lock->getLockInfo(&pid, nullptr, nullptr);
    qCWarning(lcApp) << "another client (process" << pid << ") holds" << m_lock->fileName() << "but does not answer";
    return Role::Secondary;
}

bool SingleInstance::askRunningClient() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(activateMessage);
    const bool sent = socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::listen()
{
    // A socket file left by a crashed client would refuse the name.
    QLocalServer::removeServer(m_serverName);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_serverName))
        qCWarning(lcApp).noquote() << "a second start cannot reach this client:" << m_server.errorString();
}
