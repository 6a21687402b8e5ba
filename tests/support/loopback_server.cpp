#include "loopback_server.h"

#include "test_certificates.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

} // namespace

bool LoopbackServer::Received::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray LoopbackServer::Received::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

bool LoopbackServer::Received::hasField(const QString &name) const
{
    return fieldNames().contains(name);
}

QByteArray LoopbackServer::Received::field(const QString &name) const
{
    for (const auto &f : fields) {
        if (f.first == name)
            return f.second;
    }
    return {};
}

QStringList LoopbackServer::Received::fieldNames() const
{
    QStringList names;
    for (const auto &f : fields)
        names += f.first;
    return names;
}

LoopbackServer::LoopbackServer(QObject *parent)
    : LoopbackServer(0, parent)
{ }

LoopbackServer::LoopbackServer(quint16 port, QObject *parent)
    : QAbstractHttpServer(parent)
{
    m_port = listen(QHostAddress::LocalHost, port);
    if (m_port == 0)
        qFatal("the loopback server could not listen");
}

LoopbackServer::~LoopbackServer() = default;

QUrl LoopbackServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(m_port).arg(path));
}

void LoopbackServer::serveOverUntrustedTls(const QString &name)
{
    sslSetup(TestCertificates::certificate(name), TestCertificates::key(name));
    // The server chooses TLS or not when it starts listening.
    const QList<QTcpServer *> plain = servers();
    for (QTcpServer *server : plain)
        server->close();
    if (listen(QHostAddress::LocalHost, m_port) != m_port)
        qFatal("the loopback server could not listen again for TLS");
    m_tls = true;
}

void LoopbackServer::route(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void LoopbackServer::route(const QString &path, const Reply &reply)
{
    route(path, [reply](const Received &) { return reply; });
}

QList<QPair<QString, QByteArray>> LoopbackServer::parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<QPair<QString, QByteArray>> fields;
    static const QRegularExpression boundaryRe(QStringLiteral(R"re(boundary="?([^";]+)"?)re"));
    const auto match = boundaryRe.match(QString::fromLatin1(contentType));
    if (!match.hasMatch())
        return fields;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos += 2; // CRLF
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (headerEnd < 0 || next < 0)
            break;
        const QByteArray partHeaders = body.mid(pos, headerEnd - pos);
        static const QRegularExpression nameRe(QStringLiteral(R"re(name="((?:[^"\\]|\\.)*)")re"));
        const auto name = nameRe.match(QString::fromUtf8(partHeaders));
        fields.append({name.hasMatch() ? name.captured(1) : QString(), body.mid(headerEnd + 4, next - headerEnd - 4)});
        pos = next + 2;
    }
    return fields;
}

QList<QPair<QString, QByteArray>> LoopbackServer::parseUrlEncoded(const QByteArray &body)
{
    QList<QPair<QString, QByteArray>> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray s) { return QByteArray::fromPercentEncoding(s.replace('+', ' ')); };
        fields.append({QString::fromUtf8(decode(pair.left(eq < 0 ? pair.size() : eq))),
            eq < 0 ? QByteArray() : decode(pair.mid(eq + 1))});
    }
    return fields;
}

bool LoopbackServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Received r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.query = QUrlQuery(request.url());
    r.headers = request.headers();
    r.body = request.body();
    const QByteArray contentType = findHeader(r.headers, "content-type");
    if (contentType.startsWith("multipart/form-data"))
        r.fields = parseMultipart(contentType, r.body);
    else if (contentType.startsWith("application/x-www-form-urlencoded"))
        r.fields = parseUrlEncoded(r.body);
    m_received.append(r);

    const auto route = m_routes.constFind(r.path);
    const Reply reply = route != m_routes.constEnd()
        ? (*route)(r)
        : Reply {404, QByteArrayLiteral("no route"), QByteArrayLiteral("text/plain")};
    answer(std::make_shared<QHttpServerResponder>(makeResponder(request, socket)), reply);
    emit requestReceived();
    return true;
}

void LoopbackServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{ }

void LoopbackServer::answer(std::shared_ptr<QHttpServerResponder> responder, const Reply &reply)
{
    if (reply.never) {
        m_held.push_back(std::move(responder));
        return;
    }
    if (reply.delayMs > 0) {
        Reply now = reply;
        now.delayMs = 0;
        m_held.push_back(responder);
        QTimer::singleShot(reply.delayMs, this, [this, responder, now] { answer(responder, now); });
        return;
    }
    responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    // A 204 or a 304 has no body, and says nothing of one.
    if (reply.status != 204 && reply.status != 304) {
        responder->writeHeader("Content-Type", reply.contentType);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    }
    for (const auto &h : reply.headers)
        responder->writeHeader(h.first, h.second);
    if (reply.trickleMs <= 0) {
        responder->writeBody(reply.body);
        return;
    }
    m_held.push_back(responder);
    auto *timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [timer, responder, sent, body = reply.body] {
        if (*sent >= body.size()) {
            timer->deleteLater();
            return;
        }
        responder->writeBody(body.mid(*sent, 1));
        ++*sent;
    });
    timer->start(reply.trickleMs);
}

quint16 refusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

RawRequestCapture::RawRequestCapture(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the raw capture could not listen");
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                m_heads.append(buffer->left(end + 2));
                buffer->remove(0, end + 4);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl RawRequestCapture::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}
