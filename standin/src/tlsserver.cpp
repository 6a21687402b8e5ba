#include "tlsserver.h"

#include <QSslSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <unistd.h>
#endif

TlsServer::TlsServer(const QSslConfiguration &configuration, int handshakeTimeoutMs, int maxHandshakes, QObject *parent)
    : QTcpServer(parent)
    , m_configuration(configuration)
    , m_handshakeTimeoutMs(handshakeTimeoutMs)
    , m_maxHandshakes(maxHandshakes)
{ }

void TlsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        // Not taken over: nobody else closes it.
#ifdef Q_OS_WIN
        ::closesocket(SOCKET(descriptor));
#else
        ::close(int(descriptor));
#endif
        return;
    }
    // A handshake that stalls holds its place; the oldest has had the longest
    // chance to finish, so it makes room for the newcomer.
    if (m_handshaking.size() >= m_maxHandshakes)
        abandon(m_handshaking.constFirst());
    m_handshaking.append(socket);
    socket->setSslConfiguration(m_configuration);

    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { abandon(socket); });
    deadline->start(m_handshakeTimeoutMs);
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline] {
        delete deadline;
        encrypted(socket);
    });
    // Closed by the client or failed (no common cipher, garbage instead of a
    // ClientHello): its place is free at once.
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { abandon(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { abandon(socket); });
    socket->startServerEncryption();
}

void TlsServer::encrypted(QSslSocket *socket)
{
    if (!m_handshaking.removeOne(socket))
        return;
    socket->disconnect(this); // from now on the owner of the connection watches it
    addPendingConnection(socket); // says pendingConnectionAvailable()
}

void TlsServer::abandon(QSslSocket *socket)
{
    if (!m_handshaking.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater(); // may be inside one of its own signals
}
