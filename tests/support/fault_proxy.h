#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 proxy on 127.0.0.1 in front of a real service (the stand-in)
// that breaks answers the way a hostile or broken network would. Every request
// it receives is recorded with its head as it came over the wire; requests it
// passes on to the service are counted, so a test can tell whether the service
// acted once or twice.
class FaultProxy : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        None, // pass the answer on unchanged
        Refused, // nothing listens: connections are refused
        DroppedAfterService, // the service acts, then the connection closes before any answer byte
        Html500, // 500 with an HTML error page
        Unavailable503, // 503 with a JSON envelope
        NotJson, // 200 declared JSON whose body is not JSON
        WrongTypes, // 200 JSON whose members have the wrong JSON types
        Truncated, // the service's answer cut in half, then the connection closes
        Silence, // the connection stays open, nothing is answered
        SlowDrip, // the service's answer, one byte at a time
        Oversized, // 200 JSON far longer than any answer should be, without a length
        RedirectSameOrigin, // 302 to another path of this proxy
        RedirectCrossOrigin, // 307 to another origin
        SetCookie, // the service's answer with a Set-Cookie header added
        GzipBomb, // 200 JSON, gzip: 260 KB on the wire that inflate to 256 MiB
        // A request on a connection that already served one reaches the
        // service, then the connection is reset before its answer (a pooled
        // connection that dies under a request); new connections are served.
        ClosesReusedConnection,
        ResetMidAnswer, // half the service's answer, then a reset (RST)
    };
    Q_ENUM(Fault)

    struct Seen
    {
        QByteArray method;
        QByteArray path;
        QByteArray head; // request line and headers as received
        bool hasHeader(const QByteArray &name) const;
    };

    enum class Transport { Plain, Tls };

    // upstream: scheme, host and port of the service; paths are kept. Over
    // TLS the proxy shows the test certificate (tests/data/tls/self-signed.crt).
    // Answers passed on unchanged keep the connection open for the next request.
    explicit FaultProxy(const QUrl &upstream, Transport transport = Transport::Plain, QObject *parent = nullptr);
    ~FaultProxy() override;

    QUrl url(const QString &path = QStringLiteral("/")) const;
    void setFault(Fault fault);
    // Where a cross-origin redirect points.
    void setOtherOrigin(const QUrl &target) { m_otherOrigin = target; }
    void setDripIntervalMs(int ms) { m_dripMs = ms; }
    void setOversizeBytes(qint64 bytes) { m_oversizeBytes = bytes; }

    const QList<Seen> &seen() const { return m_seen; }
    // Requests for path passed on to the service.
    int forwarded(const QByteArray &path) const;
    // Connections the client opened, and requests that came on a connection
    // that had already served one.
    int connections() const { return m_connections; }
    int reusedRequests() const { return m_reused; }
    void clear();

private:
    class Connection;
    friend class Connection;

    void listen();

    QTcpServer *m_server;
    Transport m_transport;
    quint16 m_port = 0;
    int m_connections = 0;
    int m_reused = 0;
    QUrl m_upstream;
    QUrl m_otherOrigin;
    Fault m_fault = Fault::None;
    int m_dripMs = 100;
    qint64 m_oversizeBytes = 4 * 1024 * 1024;
    QList<Seen> m_seen;
    QList<QByteArray> m_forwarded;
};
