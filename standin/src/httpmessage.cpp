/*
 * Gives route handlers a read-only view of a parsed request and builds the answers they return.
 * HttpRequest keeps only a reference to the ParsedRequest, so that request must outlive it. Header
 * lookups scan the head's header list, and the form is parsed on first use and then cached. The
 * StandinResponse factories set the status, content type and body, while reasonPhrase and envelope
 * supply the status line text and the JSON shape that REST routes answer with.
 */
#include "httpmessage.h"
#include "formdata.h"

#include <QJsonArray>
#include <QJsonDocument>

// --- HttpRequest -------------------------------------------------------------

HttpRequest::HttpRequest(const ParsedRequest &request, QStringList captures)
    : m_request(request)
    , m_captures(std::move(captures))
{ }

// Names are compared without regard to case, so "content-type" finds "Content-Type". The value is
// not looked at, so a header sent empty still counts.
bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : m_request.head.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequest::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    // Only these two spellings are accepted, so "BEARER x" gives an empty token. Both prefixes are
    // 7 bytes long: for "Bearer  abc", mid(7) leaves " abc", which the trim turns into "abc".
    if (!value.startsWith("Bearer ") && !value.startsWith("bearer "))
        return {};
    return QString::fromUtf8(value.mid(7)).trimmed();
}

const QMap<QString, QString> &HttpRequest::form() const
{
    if (!m_formRead) {
        // The flag is set even when parsing yields no fields, so an empty form is not parsed again
        // on each field() or hasField() call.
        m_formRead = true;
        m_form = readFormFields(header("Content-Type"), m_request.body);
    }
    return m_form;
}

// --- StandinResponse ------------------------------------------------------------

StandinResponse StandinResponse::json(const QJsonObject &object, int status)
{
    StandinResponse r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

StandinResponse StandinResponse::jsonArray(const QJsonArray &array, int status)
{
    StandinResponse r;
    r.status = status;
    r.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return r;
}

StandinResponse StandinResponse::html(const QString &page, int status)
{
    StandinResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = page.toUtf8();
    return r;
}

StandinResponse StandinResponse::text(const QByteArray &message, int status)
{
    StandinResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    // The newline is appended to every message, so text("gone", 410) sends a five-byte body.
    r.body = message + '\n';
    return r;
}

StandinResponse StandinResponse::redirect(const QString &location)
{
    StandinResponse r;
    r.status = 303;
    r.contentType = "text/html; charset=utf-8";
    // The Location value goes out unescaped; only the link in the body is HTML-escaped.
    r.headers.append({"Location", location.toUtf8()});
    r.body = "<a href=\"" + location.toHtmlEscaped().toUtf8() + "\">continue</a>";
    return r;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // Codes not listed fall back by range: 302 gives "OK", 418 gives "Client Error" and 599
        // gives "Server Error".
        return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

QJsonObject envelope(bool success, const QString &message, const QJsonValue &data)
{
    QJsonObject o {{"success", success}, {"message", message}};
    // Only Undefined, the default, leaves "data" out; a null QJsonValue is still inserted as
    // "data": null.
    if (!data.isUndefined())
        o.insert("data", data);
    return o;
}
