#include "standinserver.h"
#include "tlsserver.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace {
// Connections being answered 503 at one time; past it they are just closed.
constexpr int kMaxRefusing = 64;
} // namespace

StandinServer::StandinServer(
    QString name, FaultTable *faults, RequestStats *stats, bool quiet, const HttpLimits &limits, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_faults(faults)
    , m_stats(stats)
    , m_quiet(quiet)
    , m_limits(limits)
{ }

StandinServer::~StandinServer()
{
    // The connections are children; they must not report back while going.
    for (HttpConnection *c : std::as_const(m_connections))
        disconnect(c, nullptr, this, nullptr);
}

quint16 StandinServer::listen(const QHostAddress &address, quint16 port, const QSslConfiguration *tls)
{
    QTcpServer *tcp = nullptr;
    if (tls) {
        // Sockets come out of it only once their handshake is done.
        tcp = new TlsServer(*tls, m_limits.handshakeTimeoutMs, m_limits.maxHandshakes, this);
    } else {
        tcp = new QTcpServer(this);
    }
    tcp->setListenBacklogSize(512); // bursts of new clients
    tcp->setMaxPendingConnections(64);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    m_tcp = tcp;
    // Over TLS a connection is pending only once its handshake is done.
    connect(tcp, &QTcpServer::pendingConnectionAvailable, this, &StandinServer::acceptConnections);
    // Out of file descriptors (or another accept failure): Qt pauses
    // accepting; try again shortly instead of never.
    connect(tcp, &QTcpServer::acceptError, this,
        [tcp] { QTimer::singleShot(100, tcp, [tcp] { tcp->resumeAccepting(); }); });
    return tcp->serverPort();
}

void StandinServer::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    const bool hasCaptures = re.captureCount() > 0;
    m_routes.push_back({method, pattern, std::move(re), hasCaptures, std::move(handler)});
}

void StandinServer::acceptConnections()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection())
        admit(new HttpConnection(socket, m_limits, this));
}

// Past the cap a new connection takes the place of the stale one that has
// waited longest for a whole request (idle, in a slow head, or in a body
// behind the pace its deadline asks for or slower than the least rate); when
// every connection is busy it is answered 503 and closed.
void StandinServer::admit(HttpConnection *connection)
{
    if (m_connections.size() >= m_limits.maxConnections) {
        HttpConnection *stalest = nullptr;
        for (HttpConnection *c : std::as_const(m_connections)) {
            if (c->isStale() && (!stalest || c->msWaiting() > stalest->msWaiting()))
                stalest = c;
        }
        if (stalest) {
            stalest->drop(); // reports closed(): leaves m_connections
        } else {
            if (m_refusing >= kMaxRefusing) {
                delete connection; // not even room to say so
                return;
            }
            ++m_refusing;
            connect(connection, &HttpConnection::closed, this, [this](HttpConnection *c) {
                --m_refusing;
                c->deleteLater();
            });
            connect(connection, &HttpConnection::refused, this, &StandinServer::logRefusal);
            connection->refuse(StandinResponse::text("Too many connections; try again shortly", 503));
            return;
        }
    }
    m_connections.append(connection);
    connect(connection, &HttpConnection::requestReady, this, &StandinServer::handle);
    connect(connection, &HttpConnection::refused, this, &StandinServer::logRefusal);
    connect(connection, &HttpConnection::closed, this, [this](HttpConnection *c) {
        m_connections.removeOne(c);
        c->deleteLater();
    });
}

StandinServer::Dispatched StandinServer::dispatch(const ParsedRequest &request)
{
    const QString path = request.head.url.path();
    // HEAD is answered like GET, without the body.
    const QByteArray method = request.head.method == "HEAD" ? QByteArray("GET") : request.head.method;
    const Route *pathRoute = nullptr;
    for (const Route &r : m_routes) {
        const auto match = r.pattern.match(path);
        if (!match.hasMatch())
            continue;
        if (!pathRoute)
            pathRoute = &r;
        if (r.method != method)
            continue;
        HttpRequest req(request, match.capturedTexts().mid(1));
        if (m_guard)
            return {m_guard([&] { return r.handler(req); }), &r};
        return {r.handler(req), &r};
    }
    if (pathRoute)
        return {StandinResponse::json(envelope(false, QStringLiteral("Method not allowed")), 405), pathRoute};
    return {StandinResponse::json(envelope(false, QStringLiteral("Not found")), 404), nullptr};
}

void StandinServer::handle(HttpConnection *connection, const ParsedRequest &request)
{
    const QString path = request.head.url.path();
    const QByteArray method = request.head.method;

    Fault fault;
    const bool faulty = m_faults && m_faults->take(path, request.body, fault);
    if (faulty && fault.close && fault.process) {
        // The request takes effect; only its answer is lost on the way.
        Dispatched d = dispatch(request);
        m_stats->count(path, d.route ? d.route->name : QString(), true);
    }
    if (faulty && fault.close) {
        if (!fault.process)
            m_stats->count(path, QStringLiteral("(fault)"), true);
        logLine(method, request.head.url.path(QUrl::FullyEncoded), 0);
        QPointer<HttpConnection> target(connection);
        QTimer::singleShot(fault.delayMs, this, [target] {
            if (target)
                target->drop();
        });
        return;
    }

    StandinResponse response;
    if (faulty && fault.status > 0) {
        m_stats->count(path, QStringLiteral("(fault)"), true);
        response.status = fault.status;
        response.body = fault.body;
        const QByteArray trimmed = fault.body.trimmed();
        response.contentType = (trimmed.startsWith('{') || trimmed.startsWith('['))
            ? QByteArray("application/json")
            : QByteArray("text/plain; charset=utf-8");
    } else {
        Dispatched d = dispatch(request);
        response = std::move(d.response);
        const bool pathExists = d.route && (!d.route->hasCaptures || response.status != 404);
        m_stats->count(path, d.route ? d.route->name : QString(), pathExists);
    }
    logLine(method, request.head.url.path(QUrl::FullyEncoded), response.status);

    if (faulty && fault.delayMs > 0) {
        QPointer<HttpConnection> target(connection);
        QTimer::singleShot(fault.delayMs, this, [target, response] {
            if (target)
                target->send(response);
        });
        return;
    }
    connection->send(response);
}

void StandinServer::logRefusal(int status, const QByteArray &reason) const
{
    if (m_quiet)
        return;
    QTextStream(stdout) << "# " << m_name << " refused: " << status << ' ' << reason << Qt::endl;
}

void StandinServer::logLine(const QByteArray &method, const QString &path, int status) const
{
    if (m_quiet)
        return;
    // Only the method and the path: headers and bodies carry keys and tokens.
    // The path comes percent-encoded, so that it cannot break the line.
    QTextStream out(stdout);
    out << "# " << m_name << ' ' << method << ' ' << path << " -> "
        << (status ? QString::number(status) : QStringLiteral("dropped")) << Qt::endl;
}
