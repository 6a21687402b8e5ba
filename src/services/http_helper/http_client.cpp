/*
 * Sends GET and POST requests through one shared QNetworkAccessManager and turns each reply into
 * an HttpResult delivered to a callback. makeRequest resolves the address, sets the headers and
 * logs the request. An Exchange parented to the reply then watches it with one single-shot timer:
 * first the connect time-out, then the receive time-out restarted on each sign of progress, and it
 * aborts the reply when the timer fires. On finished, Exchange classifies the outcome, logs it,
 * schedules the reply for deletion (which also deletes the Exchange and any multipart body), then
 * calls back unless a given context is gone.
 */
#include "http_client.h"

#include "utils/logging.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

// Case-insensitive linear search where the first match wins; an absent header and one with an
// empty value both give an empty array.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

namespace {

// Example: "Application/JSON; charset=utf-8" is cut at ';', trimmed and lowered to
// "application/json" and matches; "application/problem+json" matches by its suffix; an empty type
// gives false.
bool declaresJson(const QByteArray &contentType)
{
    QByteArray mime = contentType;
    const qsizetype semicolon = mime.indexOf(';');
    if (semicolon >= 0)
        mime.truncate(semicolon);
    mime = mime.trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

// outcome maps these to Kind::Connection and every other error to Kind::Other; our own time-out
// never reaches here because m_timedOut is checked first.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

// One header per line, each value passed through Mask::header together with its name.
QString logHeaders(const HttpHeaders &headers)
{
    QString out;
    for (const auto &h : headers)
        out += QStringLiteral(" %1: %2\n").arg(QString::fromLatin1(h.first), Mask::header(h.first, h.second));
    return out;
}

// Follows one request: time-outs, the request log, and the hand-over.
class Exchange : public QObject
{
public:
    // Parented to the reply, so the exchange lives exactly as long as the reply and is deleted
    // with it after finish.
    Exchange(const HttpOptions &options, QNetworkReply *reply, QObject *context, HttpCallback done)
        : QObject(reply)
        , m_options(options)
        , m_reply(reply)
        , m_context(context)
        , m_hasContext(context != nullptr)
        , m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Exchange::timeOut);
        // The connect time-out runs from creation until requestSent, upload progress or any
        // response data switches to the receive time-out.
        startWaiting(m_options.connectTimeoutMs);
        // Once the request is out, the receive time-out applies: it restarts
        // whenever data arrives, so only silence ends the call.
        connect(reply, &QNetworkReply::requestSent, this, [this] { m_connected = true; startWaiting(m_options.receiveTimeoutMs); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            // A progress report with nothing sent does not count as connected.
            if (sent > 0) {
                m_connected = true;
                startWaiting(m_options.receiveTimeoutMs);
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::dataArrived);
        connect(reply, &QNetworkReply::downloadProgress, this, &Exchange::dataArrived);
        connect(reply, &QNetworkReply::finished, this, &Exchange::finish);
    }

private:
    // A value of zero or less stops the timer, so no time-out of ours applies in that phase (the
    // manager's own transfer limit is off too).
    void startWaiting(int ms)
    {
        if (ms > 0)
            m_timer.start(ms);
        else
            m_timer.stop();
    }
    void dataArrived()
    {
        m_connected = true;
        startWaiting(m_options.receiveTimeoutMs);
    }
    void timeOut()
    {
        // Set before aborting so outcome reports a Timeout instead of the cancellation error the
        // abort leaves on the reply.
        m_timedOut = true;
        m_reply->abort();
    }

    void finish()
    {
        // Stopped first so the timer cannot abort a reply that has already finished; logging
        // happens even when the caller is gone.
        m_timer.stop();
        HttpResult result = outcome();
        if (m_options.log)
            logOutcome(result);
        m_reply->deleteLater();
        if (m_hasContext && !m_context)
            return; // whoever asked is gone
        m_done(std::move(result));
    }

    HttpResult outcome()
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (m_timedOut) {
            // m_connected picks which phase ran out, e.g. "no data for 90000 ms" versus "no
            // connection within 90000 ms".
            const QString what = m_connected
                ? QStringLiteral("no data for %1 ms").arg(m_options.receiveTimeoutMs)
                : QStringLiteral("no connection within %1 ms").arg(m_options.connectTimeoutMs);
            return HttpFailure{HttpFailure::Kind::Timeout, what, std::nullopt};
        }
        // Any HTTP status yields the body and headers; a refused one becomes a Status failure that
        // still carries the response for the caller to read.
        if (status.isValid() && status.toInt() > 0) {
            HttpResponse response;
            response.url = m_reply->url();
            response.status = status.toInt();
            response.headers = m_reply->rawHeaderPairs();
            response.body = m_reply->readAll();
            // json is decoded only when the Content-Type declares JSON; otherwise it keeps its
            // default.
            if (declaresJson(m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()))
                response.json = JsonDocument::parse(response.body);
            if (m_options.accepts(response.status))
                return response;
            return HttpFailure{HttpFailure::Kind::Status,
                               QStringLiteral("refused status %1").arg(response.status), std::move(response)};
        }
        // No status means no HTTP answer came back, so only the network error remains to classify.
        const auto error = m_reply->error();
        const auto kind = isConnectionError(error) ? HttpFailure::Kind::Connection : HttpFailure::Kind::Other;
        return HttpFailure{kind, m_reply->errorString(), std::nullopt};
    }

    void logOutcome(const HttpResult &result)
    {
        const auto *response = std::get_if<HttpResponse>(&result);
        const auto *failure = std::get_if<HttpFailure>(&result);
        // For a refused status both blocks are logged: the failure line, then the response that
        // the failure carries.
        if (failure && failure->response)
            response = &*failure->response;
        QString text;
        if (failure) {
            text += QStringLiteral("*** Failure ***\nuri: %1\nfailure: %2\n")
                        .arg(Mask::url(m_reply->url()), failure->message);
        }
        if (response) {
            text += QStringLiteral("*** Response ***\nuri: %1\nstatusCode: %2\nheaders:\n%3Response Text:\n%4")
                        .arg(Mask::url(response->url))
                        .arg(response->status)
                        .arg(logHeaders(response->headers), QString::fromUtf8(Mask::body(response->body)));
        }
        requestLog(text);
    }

    HttpOptions m_options;
    QNetworkReply *m_reply;
    QPointer<QObject> m_context;
    bool m_hasContext;
    HttpCallback m_done;
    QTimer m_timer;
    bool m_timedOut = false;
    bool m_connected = false;
};

// With an empty contentType (multipart posts) no Content-Type is set here; the logged headers then
// name multipart/form-data instead.
QNetworkRequest makeRequest(const HttpOptions &options, const QString &path, const QByteArray &method,
                            const QByteArray &contentType)
{
    QNetworkRequest request(HttpClient::resolve(options, path));
    for (const auto &h : options.headers)
        request.setRawHeader(h.first, h.second);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (options.log) {
        // A copy, so the content-type shown in the log is not added to the request itself.
        HttpHeaders shown = options.headers;
        shown.append({QByteArrayLiteral("content-type"),
                      contentType.isEmpty() ? QByteArrayLiteral("multipart/form-data") : contentType});
        requestLog(QStringLiteral("*** Request ***\nuri: %1\nmethod: %2\nconnectTimeout: %3 ms\nreceiveTimeout: %4 ms\nheaders:\n%5")
                       .arg(Mask::url(request.url()), QString::fromLatin1(method))
                       .arg(options.connectTimeoutMs)
                       .arg(options.receiveTimeoutMs)
                       .arg(logHeaders(shown)));
    }
    return request;
}

} // namespace

namespace HttpClient {

// Created on first use and parented to the application; the QPointer turns null if the manager is
// destroyed, and a new one is then made on the next call.
QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Time-outs are ours (an idle timer per call), not a total-transfer limit.
        manager->setTransferTimeout(0);
    }
    return manager;
}

QUrl resolve(const HttpOptions &options, const QString &pathOrUrl)
{
    // Absolute addresses (the payment gateway's) are taken as they are.
    if (pathOrUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || pathOrUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return QUrl(pathOrUrl);
    return QUrl(options.baseUrl.toString() + pathOrUrl);
}

void get(const HttpOptions &options, const QString &path, QObject *context, HttpCallback done)
{
    const QNetworkRequest request =
        makeRequest(options, path, "GET", QByteArrayLiteral("application/json; charset=utf-8"));
    new Exchange(options, network()->get(request), context, std::move(done));
}

void postMultipart(const HttpOptions &options, const QString &path, const FormFields &fields, QObject *context,
                   HttpCallback done)
{
    const QNetworkRequest request = makeRequest(options, path, "POST", {});
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormField &field : fields) {
        // Fields with an absent value are left out entirely rather than sent empty.
        if (field.value.isAbsent())
            continue;
        QHttpPart part;
        QByteArray name = field.name.toUtf8();
        // Example: the name a"b becomes a\"b, and a line break becomes %0A, so a name cannot end
        // the Content-Disposition header early.
        name.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "%0D").replace('\n', "%0A");
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + name + "\""));
        part.setBody(field.value.text()->toUtf8());
        multipart->append(part);
    }
    QNetworkReply *reply = network()->post(request, multipart);
    // The multipart body must outlive the upload; parenting it to the reply deletes it together
    // with the reply.
    multipart->setParent(reply);
    new Exchange(options, reply, context, std::move(done));
}

void post(const HttpOptions &options, const QString &path, const QByteArray &body, const QByteArray &contentType,
          QObject *context, HttpCallback done)
{
    const QNetworkRequest request = makeRequest(options, path, "POST", contentType);
    new Exchange(options, network()->post(request, body), context, std::move(done));
}

} // namespace HttpClient
