#pragma once
#include "faulttable.h"
#include "httpconnection.h"
#include "httplimits.h"
#include "httpmessage.h"
#include "requeststats.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <vector>

class QSslConfiguration;
class QTcpServer;

using Handler = std::function<StandinResponse(const HttpRequest &)>;
// Runs a route's handler and may answer in its place.
using HandlerGuard = std::function<StandinResponse(const std::function<StandinResponse()> &handle)>;

// A small HTTP/1.1 server: a router of (method, anchored regular
// expression) routes, tried in order, over connections it owns and keeps
// within HttpLimits.
class StandinServer : public QObject
{
    Q_OBJECT
public:
    StandinServer(QString name, FaultTable *faults, RequestStats *stats, bool quiet,
        const HttpLimits &limits = HttpLimits(), QObject *parent = nullptr);
    ~StandinServer() override;

    // Listens on `address`, over TLS when `tls` is given; returns the port,
    // or 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port, const QSslConfiguration *tls = nullptr);

    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // Every route's handler runs through guard.
    void setHandlerGuard(HandlerGuard guard) { m_guard = std::move(guard); }
    void get(const QString &pattern, Handler h) { route("GET", pattern, std::move(h)); }
    void post(const QString &pattern, Handler h) { route("POST", pattern, std::move(h)); }

private:
    struct Route
    {
        QByteArray method;
        QString name; // the pattern as written, for the counters
        QRegularExpression pattern;
        bool hasCaptures;
        Handler handler;
    };
    struct Dispatched
    {
        StandinResponse response;
        const Route *route = nullptr;
    };
    void acceptConnections();
    void admit(HttpConnection *connection);
    void handle(HttpConnection *connection, const ParsedRequest &request);
    Dispatched dispatch(const ParsedRequest &request);
    void logLine(const QByteArray &method, const QString &path, int status) const;
    void logRefusal(int status, const QByteArray &reason) const;

    QString m_name;
    FaultTable *m_faults;
    RequestStats *m_stats;
    bool m_quiet;
    HttpLimits m_limits;
    QTcpServer *m_tcp = nullptr;
    QList<HttpConnection *> m_connections; // counted against the cap
    int m_refusing = 0; // answered 503, closing
    std::vector<Route> m_routes;
    HandlerGuard m_guard;
};
