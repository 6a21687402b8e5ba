#pragma once
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

class QSslSocket;

// Qt 6.4's QSslServer counts connections still in their handshake against
// maxPendingConnections, and one that closes before it is encrypted never
// gives its place back: 64 clients that connect and go away lock the port
// for good, 64 that never say a word make every newcomer wait for their
// handshake time-out. So this server does the TLS upgrade itself, on the
// same event loop: every handshake has a deadline of its own, one that
// closes or fails leaves at once, and handshakes in progress are bounded
// apart from the connections being served (past the bound a new one takes
// the place of the oldest). A socket is pending only once it is encrypted.
class TlsServer : public QTcpServer
{
    Q_OBJECT
public:
    TlsServer(
        const QSslConfiguration &configuration, int handshakeTimeoutMs, int maxHandshakes, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void encrypted(QSslSocket *socket);
    void abandon(QSslSocket *socket);

    QSslConfiguration m_configuration;
    int m_handshakeTimeoutMs;
    int m_maxHandshakes;
    QList<QSslSocket *> m_handshaking; // oldest first
};
