/*
 * Runs a small routed HTTP server on QAbstractHttpServer, with per-path fault injection and
 * request counting for tests. Each request is first counted in RequestStats and then checked
 * against FaultTable, which can drop the connection, replace the answer or delay it. Otherwise
 * dispatch() tries the registered routes in order and calls the matching handler with an
 * HttpRequest wrapping the Qt request. send() writes every answer the same way, and logLine()
 * prints one line per request unless the server is quiet. The FaultTable and RequestStats pointers
 * are passed in and never deleted here.
 */
#include "httpserver.h"
#include "formdata.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <memory>

// --- HttpRequest -------------------------------------------------------------

HttpRequest::HttpRequest(const QHttpServerRequest &raw, QStringList captures)
    : m_raw(raw), m_captures(std::move(captures))
{
}

// Returns the first header whose name matches without regard to case. A repeated header yields
// only its first value, and an absent one yields an empty array.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : m_raw.headers()) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : m_raw.headers()) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    if (!value.startsWith("Bearer ") && !value.startsWith("bearer "))
        return {};
    return QString::fromUtf8(value.mid(7)).trimmed();
}

const QMap<QString, QString> &HttpRequest::form() const
{
    // The body is parsed once, on the first field lookup, and the result is reused even when it
    // holds no fields.
    if (!m_formRead) {
        m_formRead = true;
        m_form = readFormFields(header("Content-Type"), m_raw.body());
    }
    return m_form;
}

// --- HttpResponse ------------------------------------------------------------

HttpResponse HttpResponse::json(const QJsonObject &object, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse HttpResponse::jsonArray(const QJsonArray &array, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse HttpResponse::html(const QString &page, int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = page.toUtf8();
    return r;
}

HttpResponse HttpResponse::redirect(const QString &location)
{
    HttpResponse r;
    r.status = 303;
    r.contentType = "text/html; charset=utf-8";
    r.headers.append({"Location", location.toUtf8()});
    r.body = "<a href=\"" + location.toHtmlEscaped().toUtf8() + "\">continue</a>";
    return r;
}

QJsonObject envelope(bool success, const QString &message, const QJsonValue &data)
{
    QJsonObject o{{"success", success}, {"message", message}};
    if (!data.isUndefined())
        o.insert("data", data);
    return o;
}

// --- FaultTable / RequestStats -------------------------------------------------

bool FaultTable::take(const QString &path, Fault &out)
{
    auto it = m_faults.find(path);
    // Returns false both for a path with no entry and for one already spent, leaving out
    // untouched.
    if (it == m_faults.end() || it->remaining <= 0)
        return false;
    // out is copied before the decrement, so it carries the count that included this use. With
    // remaining 2, the first take gives out.remaining 2 and leaves 1; the second gives 1 and
    // erases the entry.
    out = *it;
    if (--it->remaining <= 0)
        m_faults.erase(it);
    return true;
}

QJsonObject FaultTable::toJson() const
{
    QJsonObject o;
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
        o.insert(it.key(), QJsonObject{{"count", it->remaining}, {"status", it->status},
                                       {"delay", it->delayMs}, {"close", it->close}});
    }
    return o;
}

QJsonObject RequestStats::toJson(const QString &prefix) const
{
    QJsonObject o;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        // Keeps only paths that start with prefix, so the prefix "/api/" reports "/api/books" but
        // not "/books".
        if (it.key().startsWith(prefix))
            o.insert(it.key(), it.value());
    }
    return o;
}

// --- HttpServer --------------------------------------------------------------

HttpServer::HttpServer(QString name, FaultTable *faults, RequestStats *stats, bool quiet,
                       QObject *parent)
    : QAbstractHttpServer(parent), m_name(std::move(name)), m_faults(faults), m_stats(stats),
      m_quiet(quiet)
{
}

void HttpServer::route(QHttpServerRequest::Method method, const QString &pattern, Handler handler)
{
    // anchoredPattern makes the expression match the whole path, so a route for "/books" does not
    // answer "/books/7".
    m_routes.push_back({method, QRegularExpression(QRegularExpression::anchoredPattern(pattern)),
                        std::move(handler)});
}

HttpResponse HttpServer::dispatch(const QHttpServerRequest &request)
{
    const QString path = request.url().path();
    bool pathKnown = false;
    // Routes are tried in the order they were added. The first one whose pattern and method both
    // fit handles the request, and later ones are never tried.
    for (const Route &r : m_routes) {
        const auto match = r.pattern.match(path);
        if (!match.hasMatch())
            continue;
        // A path that some route matches, but never with this method, answers 405 instead of 404.
        pathKnown = true;
        if (r.method != request.method())
            continue;
        // mid(1) drops capture 0, which is the whole match. For the pattern "/books/(\\d+)" on
        // "/books/7", capture(0) is therefore "7".
        HttpRequest req(request, match.capturedTexts().mid(1));
        return r.handler(req);
    }
    if (pathKnown)
        return HttpResponse::json(envelope(false, QStringLiteral("Method not allowed")), 405);
    return HttpResponse::json(envelope(false, QStringLiteral("Not found")), 404);
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    // The path is counted before faults are applied, so dropped, delayed and replaced requests all
    // appear in the stats.
    m_stats->count(path);

    Fault fault;
    // m_faults may be null. take() uses up one of the path's remaining uses only when it returns
    // true.
    const bool faulty = m_faults && m_faults->take(path, fault);
    if (faulty && fault.close) {
        // Logged with status 0, which logLine prints as "dropped".
        logLine(request, 0);
        // The socket may be gone by the time the timer fires. The QPointer is then null, and the
        // abort is skipped.
        QPointer<QTcpSocket> sock(socket);
        QTimer::singleShot(fault.delayMs, this, [sock] {
            if (sock)
                sock->abort();
        });
        return true;
    }

    HttpResponse response;
    if (faulty && fault.status > 0) {
        response.status = fault.status;
        response.body = fault.body;
        const QByteArray trimmed = fault.body.trimmed();
        // The content type is guessed from the fault body: a body that starts with { or [ after
        // trimming is sent as JSON, and anything else as plain text.
        response.contentType = (trimmed.startsWith('{') || trimmed.startsWith('['))
                ? QByteArray("application/json") : QByteArray("text/plain; charset=utf-8");
    } else {
        response = dispatch(request);
    }
    // The log line is written when the answer is chosen, before any delay, so a delayed answer is
    // logged even if it is never sent.
    logLine(request, response.status);

    if (faulty && fault.delayMs > 0) {
        // The responder is built now, while the request is still available. QHttpServerResponder
        // cannot be copied, so a shared_ptr lets the copyable lambda carry it. The response is
        // captured by value.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        QPointer<QTcpSocket> sock(socket);
        QTimer::singleShot(fault.delayMs, this, [this, responder, sock, response] {
            // The answer is sent only if the socket still exists and is connected; otherwise the
            // delayed answer is discarded.
            if (sock && sock->state() == QAbstractSocket::ConnectedState)
                send(*responder, response);
        });
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, response);
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, HttpResponse::json(envelope(false, QStringLiteral("Not found")), 404));
}

void HttpServer::send(QHttpServerResponder &responder, const HttpResponse &response)
{
    // The status line comes first, then the headers, then the body. Content-Length is the body's
    // byte count, and any extra headers follow the two fixed ones.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    for (const auto &h : response.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeBody(response.body);
}

void HttpServer::logLine(const QHttpServerRequest &request, int status) const
{
    if (m_quiet)
        return;
    QByteArray method = "?";
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: method = "GET"; break;
    case QHttpServerRequest::Method::Post: method = "POST"; break;
    case QHttpServerRequest::Method::Put: method = "PUT"; break;
    case QHttpServerRequest::Method::Delete: method = "DELETE"; break;
    case QHttpServerRequest::Method::Head: method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: method = "OPTIONS"; break;
    case QHttpServerRequest::Method::Patch: method = "PATCH"; break;
    default: break;
    }
    // Only the method and the path: headers and bodies carry keys and tokens.
    QTextStream out(stdout);
    // A status of 0 is printed as "dropped", and a method outside the switch is shown as "?".
    out << "# " << m_name << ' ' << method << ' ' << request.url().path() << " -> "
        << (status ? QString::number(status) : QStringLiteral("dropped")) << Qt::endl;
}
