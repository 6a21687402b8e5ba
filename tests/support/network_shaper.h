#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;
class QTimer;

// A TCP pass-through on 127.0.0.1 for tests and benchmarks, in front of a
// server on another loopback port: each direction is held back by half a
// chosen round trip and may be capped in bandwidth; a connection can be
// stalled or reset once a number of bytes has gone down. It counts the
// connections and the bytes each way. It knows nothing of what goes through
// it (TLS passes as it is).
class NetworkShaper : public QObject
{
    Q_OBJECT
public:
    struct Shape
    {
        int roundTripMs = 0;
        qint64 bytesPerSecond = 0; // each direction; 0: no cap
        qint64 stallDownAfter = -1; // bytes to the client, then nothing more (-1: never)
        qint64 resetDownAfter = -1; // bytes to the client, then both ends are cut (-1: never)
        // The pass-through accepts at once, so a new connection's TCP handshake
        // costs nothing here; with this its first bytes up wait one round trip
        // more, as they would behind a real handshake.
        bool tcpHandshake = false;
    };

    NetworkShaper(quint16 targetPort, const Shape &shape, QObject *parent = nullptr);
    ~NetworkShaper() override;

    quint16 port() const { return m_server.serverPort(); }
    void setShape(const Shape &shape) { m_shape = shape; }
    // Where new connections go (a server started after the shaper).
    void setTargetPort(quint16 port) { m_target = port; }
    int connections() const { return m_connections; }
    int tlsHandshakes() const { return m_tlsHandshakes; } // connections that opened with one
    qint64 bytesUp() const { return m_bytesUp; }
    qint64 bytesDown() const { return m_bytesDown; }
    void resetCounters() { m_connections = m_tlsHandshakes = 0, m_bytesUp = m_bytesDown = 0; }

private:
    struct Pipe;
    void accept();

    QTcpServer m_server;
    quint16 m_target;
    Shape m_shape;
    int m_connections = 0;
    int m_tlsHandshakes = 0;
    qint64 m_bytesUp = 0;
    qint64 m_bytesDown = 0;
    std::vector<std::unique_ptr<Pipe>> m_pipes;
};
