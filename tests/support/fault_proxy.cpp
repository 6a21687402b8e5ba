#include "fault_proxy.h"

#include "compressed_bodies.h"
#include "test_certificates.h"

#include <QFile>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

// Length of a message whose head ends at headEnd (after "\r\n\r\n"), from its
// Content-Length; -1 when it has none.
qint64 contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return -1;
}

QByteArray plainAnswer(int status, const QByteArray &reason, const QByteArray &contentType, const QByteArray &body,
    const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n"
        + body;
}

// A reset instead of an orderly close: the peer reads ECONNRESET.
void reset(QTcpSocket *socket)
{
    const linger hard {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket->abort();
}

// The service's answer with its connection header replaced.
QByteArray withConnectionHeader(QByteArray answer, const QByteArray &value)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QList<QByteArray> lines = answer.left(headEnd).split('\n');
    lines.removeIf([](const QByteArray &line) { return line.trimmed().toLower().startsWith("connection:"); });
    lines.insert(1, "Connection: " + value + '\r');
    return lines.join('\n') + answer.mid(headEnd);
}

} // namespace

bool FaultProxy::Seen::hasHeader(const QByteArray &name) const
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One client connection: reads a request, answers it as the fault says, and
// reads the next one when the answer left the connection open.
class FaultProxy::Connection : public QObject
{
public:
    Connection(FaultProxy *proxy, QTcpSocket *client)
        : QObject(client)
        , m_proxy(proxy)
        , m_client(client)
    {
        connect(client, &QTcpSocket::readyRead, this, &Connection::clientData);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

private:
    void clientData()
    {
        m_request += m_client->readAll();
        if (m_requestDone || m_request.isEmpty())
            return;
        if (m_served > 0 && !m_countedReuse) {
            m_countedReuse = true;
            ++m_proxy->m_reused;
            // The service acts on it, then the connection is cut before the
            // answer: a client that sent it again would be seen twice.
            if (m_proxy->m_fault == Fault::ClosesReusedConnection)
                m_cutAfterService = true;
        }
        const qsizetype headEnd = m_request.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = m_request.left(headEnd + 4);
        const qint64 length = qMax<qint64>(0, contentLength(head));
        if (m_request.size() < headEnd + 4 + length)
            return;
        m_requestDone = true;
        m_next = m_request.mid(headEnd + 4 + length); // a pipelined request
        m_request.truncate(headEnd + 4 + length);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        Seen seen {requestLine.value(0), requestLine.value(1), head.left(headEnd)};
        m_proxy->m_seen.append(seen);
        m_path = seen.path;
        act();
    }

    void act()
    {
        switch (m_proxy->m_fault) {
        case Fault::Html500:
            return answer(plainAnswer(500, "Internal Server Error", "text/html",
                "<html><body><h1>500 Internal Server Error</h1></body></html>"));
        case Fault::Unavailable503:
            return answer(plainAnswer(503, "Service Unavailable", "application/json",
                R"({"success":false,"message":"down for maintenance"})"));
        case Fault::NotJson:
            return answer(plainAnswer(200, "OK", "application/json", "<html>not json{"));
        case Fault::WrongTypes:
            return answer(plainAnswer(200, "OK", "application/json",
                R"({"success":"yes","message":7,"status":1,"data":"x","classes":{},)"
                R"("page":[],"teachers":3})"));
        case Fault::Silence:
            return; // the connection stays open until the client gives up
        case Fault::Oversized:
            return sendOversized();
        case Fault::GzipBomb: {
            static const QByteArray bomb = CompressedBodies::gzipOfZeros(qint64(256) << 20);
            return answer(plainAnswer(200, "OK", "application/json", bomb, "Content-Encoding: gzip\r\n"));
        }
        case Fault::RedirectSameOrigin:
            return answer(plainAnswer(
                302, "Found", "text/html", "moved", "Location: " + m_proxy->url("/elsewhere").toEncoded() + "\r\n"));
        case Fault::RedirectCrossOrigin:
            return answer(plainAnswer(307, "Temporary Redirect", "text/html", "moved",
                "Location: " + m_proxy->m_otherOrigin.toEncoded() + "\r\n"));
        case Fault::None:
        case Fault::Refused:
        case Fault::DroppedAfterService:
        case Fault::Truncated:
        case Fault::SlowDrip:
        case Fault::SetCookie:
        case Fault::ClosesReusedConnection:
        case Fault::ResetMidAnswer:
            return forward();
        }
    }

    void answer(const QByteArray &bytes)
    {
        m_client->write(bytes);
        m_client->disconnectFromHost();
    }

    // The answer as the service gave it, and the connection stays for the next request.
    void answerAndKeep(const QByteArray &bytes)
    {
        m_client->write(withConnectionHeader(bytes, "keep-alive"));
        ++m_served;
        m_request = std::exchange(m_next, {});
        m_answer.clear();
        m_path.clear();
        m_requestDone = false;
        m_answered = false;
        m_countedReuse = false;
        if (m_upstream) {
            m_upstream->disconnect(this);
            m_upstream->deleteLater();
            m_upstream = nullptr;
        }
        if (!m_request.isEmpty() || m_client->bytesAvailable() > 0)
            clientData();
    }

    void sendOversized()
    {
        // No length announced: only counting what arrives can stop it.
        m_client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
        const QByteArray chunk
            = QByteArray(64 * 1024 - 4, '1').replace(QByteArrayLiteral("11"), QByteArrayLiteral("1,"));
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer, chunk] {
            if (m_client->state() != QAbstractSocket::ConnectedState || m_sent >= m_proxy->m_oversizeBytes) {
                timer->stop();
                m_client->write("1]");
                m_client->disconnectFromHost();
                return;
            }
            if (m_client->bytesToWrite() > 1024 * 1024)
                return;
            m_client->write(chunk);
            m_sent += chunk.size();
        });
        timer->start(0);
    }

    void forward()
    {
        m_proxy->m_forwarded.append(m_path);
        m_upstream = new QTcpSocket(this);
        connect(m_upstream, &QTcpSocket::readyRead, this, &Connection::upstreamData);
        connect(m_upstream, &QTcpSocket::disconnected, this, &Connection::upstreamDone);
        m_upstream->connectToHost(QHostAddress::LocalHost, quint16(m_proxy->m_upstream.port()));
        // One request per connection: the service closes after answering.
        QByteArray request = m_request;
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        request.insert(headEnd, "\r\nConnection: close");
        m_upstream->write(request);
    }

    void upstreamData()
    {
        m_answer += m_upstream->readAll();
        const qsizetype headEnd = m_answer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const qint64 length = contentLength(m_answer.left(headEnd));
        if (length >= 0 && m_answer.size() >= headEnd + 4 + length)
            upstreamDone();
    }

    void upstreamDone()
    {
        if (m_answered)
            return;
        m_answered = true;
        if (m_cutAfterService)
            return reset(m_client);
        const qsizetype headEnd = m_answer.indexOf("\r\n\r\n");
        const bool whole = headEnd > 0 && contentLength(m_answer.left(headEnd)) >= 0;
        switch (m_proxy->m_fault) {
        case Fault::None:
        case Fault::ClosesReusedConnection:
            if (whole)
                return answerAndKeep(m_answer);
            break;
        case Fault::ResetMidAnswer:
            m_client->write(m_answer.left(headEnd + 4 + (m_answer.size() - headEnd - 4) / 2));
            m_client->flush();
            QTimer::singleShot(50, m_client, [client = m_client] { reset(client); });
            return;
        default:
            break;
        }
        // Like any server that closes after one answer, the proxy says so.
        if (m_answer.startsWith("HTTP/"))
            m_answer = withConnectionHeader(m_answer, "close");
        switch (m_proxy->m_fault) {
        case Fault::DroppedAfterService:
            m_client->abort();
            return;
        case Fault::Truncated: {
            const qsizetype bodyLength = m_answer.size() - headEnd - 4;
            m_client->write(m_answer.left(headEnd + 4 + bodyLength / 2));
            m_client->flush();
            QTimer::singleShot(50, m_client, [client = m_client] { client->abort(); });
            return;
        }
        case Fault::SetCookie:
            m_answer.insert(m_answer.indexOf("\r\n") + 2, "Set-Cookie: session=stolen-if-sent; Path=/\r\n");
            return answer(m_answer);
        case Fault::SlowDrip:
            return drip();
        default:
            return answer(m_answer);
        }
    }

    void drip()
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (m_dripped >= m_answer.size() || m_client->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                m_client->disconnectFromHost();
                return;
            }
            m_client->write(m_answer.mid(m_dripped, 1));
            ++m_dripped;
        });
        timer->start(m_proxy->m_dripMs);
    }

    FaultProxy *m_proxy;
    QTcpSocket *m_client;
    QTcpSocket *m_upstream = nullptr;
    QByteArray m_request;
    QByteArray m_next;
    QByteArray m_path;
    QByteArray m_answer;
    bool m_requestDone = false;
    bool m_answered = false;
    bool m_countedReuse = false;
    bool m_cutAfterService = false;
    int m_served = 0; // answers given on this connection
    qint64 m_sent = 0;
    qsizetype m_dripped = 0;
};

FaultProxy::FaultProxy(const QUrl &upstream, Transport transport, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_upstream(upstream)
{
    if (transport == Transport::Tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(TestCertificates::certificate());
        tls.setPrivateKey(TestCertificates::key());
        auto *server = new QSslServer(this);
        server->setSslConfiguration(tls);
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    listen();
    // Over TLS a connection is handed over once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *client = m_server->nextPendingConnection()) {
            ++m_connections;
            new Connection(this, client);
        }
    });
}

void FaultProxy::listen()
{
    if (!m_server->listen(QHostAddress::LocalHost, m_port))
        qFatal("the fault proxy could not listen");
    m_port = m_server->serverPort();
}

FaultProxy::~FaultProxy() = default;

QUrl FaultProxy::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_transport == Transport::Tls ? "https" : "http")
                    .arg(m_port)
                    .arg(path));
}

void FaultProxy::setFault(Fault fault)
{
    m_fault = fault;
    if (fault == Fault::Refused) {
        // Gone, as a stopped server is: its open connections close too.
        m_server->close();
        const QList<QTcpSocket *> open = m_server->findChildren<QTcpSocket *>();
        for (QTcpSocket *client : open)
            client->abort();
    } else if (!m_server->isListening())
        listen();
}

int FaultProxy::forwarded(const QByteArray &path) const
{
    return int(m_forwarded.count(path));
}

void FaultProxy::clear()
{
    m_seen.clear();
    m_forwarded.clear();
    m_connections = 0;
    m_reused = 0;
}
