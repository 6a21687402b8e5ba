#pragma once
#include <QAbstractHttpServer>
#include <QHash>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <vector>

class QTcpSocket;

// One incoming request, with the path captures of the matched route and the
// form fields (multipart, URL-encoded or a flat JSON object) read lazily.
class HttpRequest {
public:
    HttpRequest(const QHttpServerRequest &raw, QStringList captures);

    const QHttpServerRequest &raw() const { return m_raw; }
    QString path() const { return m_raw.url().path(); }
    QString capture(int i) const { return m_captures.value(i); }
    QByteArray header(const QByteArray &name) const;   // case-insensitive
    QString bearerToken() const;                       // empty when none
    bool hasHeader(const QByteArray &name) const;
    const QMap<QString, QString> &form() const;
    QString field(const QString &name) const { return form().value(name); }
    bool hasField(const QString &name) const { return form().contains(name); }

private:
    const QHttpServerRequest &m_raw;
    QStringList m_captures;
    mutable bool m_formRead = false;
    mutable QMap<QString, QString> m_form;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(const QJsonObject &object, int status = 200);
    static HttpResponse jsonArray(const QJsonArray &array, int status = 200);
    static HttpResponse html(const QString &page, int status = 200);
    static HttpResponse redirect(const QString &location);
};

using Handler = std::function<HttpResponse(const HttpRequest &)>;

// Injected faults: the next `remaining` requests on `path` answer with
// `status`/`body`, after `delayMs`, or have their connection dropped.
struct Fault {
    int remaining = 0;
    int status = 0;         // 0: answer normally (useful with a delay)
    QByteArray body;
    int delayMs = 0;
    bool close = false;
};

class FaultTable {
public:
    void set(const QString &path, const Fault &fault) { m_faults.insert(path, fault); }
    void clear() { m_faults.clear(); }
    bool take(const QString &path, Fault &out);   // consumes one use
    QJsonObject toJson() const;

private:
    QHash<QString, Fault> m_faults;
};

// Request counters per path, for tests of the client's caching.
class RequestStats {
public:
    void count(const QString &path) { ++m_counts[path]; }
    int value(const QString &path) const { return m_counts.value(path); }
    QJsonObject toJson(const QString &prefix = QString()) const;

private:
    QHash<QString, int> m_counts;
};

// A small router on top of QAbstractHttpServer: routes are (method, anchored
// regular expression) pairs, tried in order.
class HttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    HttpServer(QString name, FaultTable *faults, RequestStats *stats, bool quiet,
               QObject *parent = nullptr);

    void route(QHttpServerRequest::Method method, const QString &pattern, Handler handler);
    void get(const QString &pattern, Handler h) { route(QHttpServerRequest::Method::Get, pattern, std::move(h)); }
    void post(const QString &pattern, Handler h) { route(QHttpServerRequest::Method::Post, pattern, std::move(h)); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QRegularExpression pattern;
        Handler handler;
    };
    HttpResponse dispatch(const QHttpServerRequest &request);
    void send(QHttpServerResponder &responder, const HttpResponse &response);
    void logLine(const QHttpServerRequest &request, int status) const;

    QString m_name;
    FaultTable *m_faults;
    RequestStats *m_stats;
    bool m_quiet;
    std::vector<Route> m_routes;
};

// The REST envelope: {"success", "message", "data"?}.
QJsonObject envelope(bool success, const QString &message, const QJsonValue &data = QJsonValue::Undefined);
