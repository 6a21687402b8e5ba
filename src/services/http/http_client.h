#pragma once

#include "records/form_fields.h"
#include "records/json_reader.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A response as the caller receives it: the body decoded from JSON when the
// response declares a JSON content type and parses, otherwise kept as text.
struct HttpResponse
{
    QUrl url;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    std::shared_ptr<const JsonDocument> json; // set when the body was decoded from JSON

    bool isJson() const { return json != nullptr; }
    QString text() const { return QString::fromUtf8(body); }
    QByteArray header(const QByteArray &name) const;

    // Reads the body as record T; fails when it is not a JSON object.
    template<class T> ReadResult<T> read() const
    {
        if (!json)
            return ReadError {QString(), QStringLiteral("expected a JSON object, got text")};
        return readRecord<T>(*json);
    }
};

struct HttpFailure
{
    enum class Kind {
        Connection, // the server could not be reached: host lookup, refused, network down
        Timeout, // no connection in time, or no data for too long
        Status, // a response with a status the client does not accept
        TooLarge, // the answer was longer than the client accepts
        Undecodable, // a compressed answer that is broken, in an encoding not asked for, or inflates past the bound
        Cancelled, // the user gave up waiting
        Certificate, // the server's identity could not be verified (TLS); never ignored
        Other, // anything else: protocol errors, an answer the caller cannot read
    };
    Kind kind = Kind::Other;
    QString message;
    std::optional<HttpResponse> response; // only for Status
    bool closedWithoutAnswer = false; // Connection: the server took the request, then closed without an answer

    // Only the service's front end answered: the service behind it is down or
    // did not answer it (502, 503, 504).
    bool frontEndOnly() const
    {
        return kind == Kind::Status && response && response->status >= 502 && response->status <= 504;
    }
    // The network is there but the service is not: its front end says so, or
    // it closes the connection without an answer.
    bool serviceDown() const { return frontEndOnly() || (kind == Kind::Connection && closedWithoutAnswer); }
    // The service could not be reached: no connection, no answer in time, or
    // only its front end answered.
    bool outOfReach() const { return kind == Kind::Connection || kind == Kind::Timeout || frontEndOnly(); }
};

// A response or a failure, never both.
using HttpResult = std::variant<HttpResponse, HttpFailure>;
using HttpCallback = std::function<void(HttpResult)>;

// Bounds that every call gets unless its options say otherwise: settings read at start.
struct WireLimits
{
    int deadlineMs = 30000; // the whole exchange, however the bytes trickle in
    qint64 maxAnswerBytes = 8 * 1024 * 1024; // longer answers fail with Kind::TooLarge
};

namespace HttpClient {
const WireLimits &limits();
void setLimits(const WireLimits &limits);
} // namespace HttpClient

// How one client talks to one service.
struct HttpOptions
{
    QUrl baseUrl; // paths are appended to it; an empty path posts to it
    HttpHeaders headers; // sent with every request
    int connectTimeoutMs = 90000;
    int receiveTimeoutMs = 90000; // longest wait for data once the request is sent
    int deadlineMs = HttpClient::limits().deadlineMs; // longest whole exchange; 0 for none
    qint64 maxAnswerBytes = HttpClient::limits().maxAnswerBytes;
    int firstRefusedStatus = 501; // statuses from here up fail (and below 200 for legacy)
    int lowestAcceptedStatus = 0;
    bool log = true; // request log on the standard output

    bool accepts(int status) const { return status >= lowestAcceptedStatus && status < firstRefusedStatus; }
    // Adds a header sent with every request. Line breaks and NUL are dropped
    // from the value, so a stored value can never become a header of its own.
    void addHeader(const QByteArray &name, QByteArray value);
};

// One asynchronous HTTP exchange per call, completed on the calling (UI) thread.
// The callback is dropped when context is destroyed before the call completes.
//
// On the wire: no redirect is followed (a 3xx is handed over as its status),
// no cookie is kept or sent, and a POST goes out at most once: when the
// connection drops before its answer the call fails as a connection failure.
namespace HttpClient {

// One manager for every exchange, the services' answers and the covers alike.
QNetworkAccessManager *network();

// Puts the manager's HTTP cache (CoverDiskCache) in folder; none when empty.
// Only covers are kept in it: answers ask for no caching. Cover downloads
// under way end first (they fail), since each writes into the cache it started with.
void setCacheFolder(const QString &folder);

// Ends every call in flight as Kind::Cancelled (the user gave up waiting).
void cancelAll();

QUrl resolve(const HttpOptions &options, const QString &pathOrUrl);

void get(const HttpOptions &options, const QString &path, QObject *context, HttpCallback done);
// A multipart/form-data body: one text part per field; absent fields left out.
void postMultipart(
    const HttpOptions &options, const QString &path, const FormFields &fields, QObject *context, HttpCallback done);
// A body already encoded, with its content type.
void post(const HttpOptions &options, const QString &path, const QByteArray &body, const QByteArray &contentType,
    QObject *context, HttpCallback done);

} // namespace HttpClient
