#include "http_client.h"

#include "answer_inflater.h"
#include "cover_disk_cache.h"
#include "logging/logging.h"
#include "request_body.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

// Room the JSON parser may read past the end of an answer (simdjson's padding),
// kept free in the buffer the answer is read into so that it is never copied.
static constexpr qsizetype jsonPadding = 64;
static constexpr qint64 readBufferBytes = 256 * 1024;

void HttpOptions::addHeader(const QByteArray &name, QByteArray value)
{
    value.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    headers.append({name, value});
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

namespace {

bool declaresJson(const QByteArray &contentType)
{
    QByteArray mime = contentType;
    const qsizetype semicolon = mime.indexOf(';');
    if (semicolon >= 0)
        mime.truncate(semicolon);
    mime = mime.trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError: // no common protocol or cipher
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ContentReSendError: // dropped before the answer; not sent again
        return true;
    default:
        return false;
    }
}

QString logHeaders(const HttpHeaders &headers)
{
    QString out;
    for (const auto &h : headers)
        out += QStringLiteral(" %1: %2\n").arg(QString::fromLatin1(h.first), Mask::header(h.first, h.second));
    return out;
}

// Never keeps a cookie and never offers one: no service of ours uses them, and a
// cookie set by one answer must not travel with later calls (or to other hosts).
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

class Exchange;
QList<QPointer<Exchange>> &exchangesInFlight()
{
    static QList<QPointer<Exchange>> list;
    return list;
}

// Follows one request: time-outs, the answer-size bound, the request log, and the hand-over.
class Exchange : public QObject
{
public:
    Exchange(const HttpOptions &options, QNetworkReply *reply, QObject *context, HttpCallback done)
        : QObject(reply)
        , m_options(options)
        , m_reply(reply)
        , m_context(context)
        , m_hasContext(context != nullptr)
        , m_done(std::move(done))
    {
        exchangesInFlight().append(this);
        // Qt's network thread holds at most this much before we drain it, so a
        // long answer is not kept twice.
        reply->setReadBufferSize(readBufferBytes);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { stop(Stop::Idle); });
        startWaiting(m_options.connectTimeoutMs);
        // The idle time-out restarts whenever data moves; the deadline does not,
        // so a server that drips one byte at a time still ends in time.
        if (m_options.deadlineMs > 0) {
            m_deadline.setSingleShot(true);
            connect(&m_deadline, &QTimer::timeout, this, [this] { stop(Stop::Deadline); });
            m_deadline.start(m_options.deadlineMs);
        }
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            m_connected = true;
            startWaiting(m_options.receiveTimeoutMs);
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0) {
                m_connected = true;
                startWaiting(m_options.receiveTimeoutMs);
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::headersArrived);
        connect(reply, &QNetworkReply::readyRead, this, &Exchange::bodyArrived);
        connect(reply, &QNetworkReply::finished, this, &Exchange::finish);
#if QT_CONFIG(ssl)
        // Never ignored: the handshake then fails, and the user is told why.
        connect(reply, &QNetworkReply::sslErrors, this, [this] { m_certificateRefused = true; });
#endif
    }

    void cancel()
    {
        stop(Stop::Cancelled);
    }

private:
    enum class Stop { None, Idle, Deadline, TooLarge, Undecodable, Cancelled };

    void startWaiting(int ms)
    {
        if (ms > 0)
            m_timer.start(ms);
        else
            m_timer.stop();
    }
    void headersArrived()
    {
        m_connected = true;
        startWaiting(m_options.receiveTimeoutMs);
        const QByteArray encoding = m_reply->rawHeader(QByteArrayLiteral("Content-Encoding"));
        if (!m_inflater && !AnswerInflater::isIdentity(encoding)) {
            if (!AnswerInflater::reads(encoding)) {
                m_undecodable
                    = QStringLiteral("answer in an encoding not asked for: %1").arg(QString::fromLatin1(encoding));
                return stop(Stop::Undecodable);
            }
            m_inflater = std::make_unique<AnswerInflater>();
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        const qint64 announced = length.toLongLong();
        if (m_options.maxAnswerBytes > 0 && announced > m_options.maxAnswerBytes)
            return stop(Stop::TooLarge);
        if (announced > 0 && m_body.isEmpty() && !m_inflater)
            m_body.reserve(qsizetype(announced) + jsonPadding);
    }
    void bodyArrived()
    {
        startWaiting(m_options.receiveTimeoutMs);
        drain();
    }
    void drain()
    {
        if (m_inflater)
            return inflate();
        // Drained as it comes so that the answer is held once, in m_body.
        const qint64 available = m_reply->bytesAvailable();
        if (m_options.maxAnswerBytes > 0 && m_body.size() + available > m_options.maxAnswerBytes)
            return stop(Stop::TooLarge);
        if (m_body.capacity() < m_body.size() + available + jsonPadding)
            m_body.reserve(qMax(m_body.size() * 2, m_body.size() + qsizetype(available)) + jsonPadding);
        const qsizetype at = m_body.size();
        m_body.resize(at + qsizetype(available));
        const qint64 read = m_reply->read(m_body.data() + at, available);
        m_body.resize(at + qsizetype(qMax<qint64>(read, 0)));
    }
    void inflate()
    {
        while (m_stop == Stop::None && m_reply->bytesAvailable() > 0) {
            m_compressed.resize(qsizetype(qMin<qint64>(m_reply->bytesAvailable(), readBufferBytes)));
            const qint64 read = m_reply->read(m_compressed.data(), m_compressed.size());
            if (read <= 0)
                return;
            m_compressedRead += read;
            const auto step = m_inflater->feed(QByteArrayView(m_compressed.constData(), qsizetype(read)), m_body,
                m_options.maxAnswerBytes, jsonPadding);
            if (step == AnswerInflater::Step::Broken || step == AnswerInflater::Step::TooLong) {
                m_undecodable = step == AnswerInflater::Step::Broken
                    ? QStringLiteral("the compressed answer is broken")
                    : QStringLiteral("the compressed answer inflates past %1 bytes").arg(m_options.maxAnswerBytes);
                return stop(Stop::Undecodable);
            }
        }
    }
    void stop(Stop why)
    {
        if (m_stop != Stop::None)
            return;
        m_stop = why;
        m_reply->abort();
    }

    void finish()
    {
        exchangesInFlight().removeAll(QPointer<Exchange>(this));
        m_timer.stop();
        m_deadline.stop();
        HttpResult result = outcome();
        if (m_options.log && lcHttp().isDebugEnabled())
            logOutcome(result);
        m_reply->deleteLater();
        if (m_hasContext && !m_context)
            return; // whoever asked is gone
        m_done(std::move(result));
    }

    HttpResult outcome()
    {
        switch (m_stop) {
        case Stop::Idle:
            return HttpFailure {HttpFailure::Kind::Timeout,
                m_connected ? QStringLiteral("no data for %1 ms").arg(m_options.receiveTimeoutMs)
                            : QStringLiteral("no connection within %1 ms").arg(m_options.connectTimeoutMs),
                std::nullopt};
        case Stop::Deadline:
            return HttpFailure {HttpFailure::Kind::Timeout,
                QStringLiteral("no complete answer within %1 ms").arg(m_options.deadlineMs), std::nullopt};
        case Stop::TooLarge:
            m_body.clear();
            m_body.squeeze();
            return HttpFailure {HttpFailure::Kind::TooLarge,
                QStringLiteral("answer longer than %1 bytes").arg(m_options.maxAnswerBytes), std::nullopt};
        case Stop::Undecodable:
            m_body.clear();
            m_body.squeeze();
            return HttpFailure {HttpFailure::Kind::Undecodable, m_undecodable, std::nullopt};
        case Stop::Cancelled:
            return HttpFailure {HttpFailure::Kind::Cancelled, QStringLiteral("cancelled"), std::nullopt};
        case Stop::None:
            break;
        }
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto error = m_reply->error();
        // An answer cut short (the connection closed before its announced
        // length) is not an answer.
        const bool redirect = status.toInt() >= 300 && status.toInt() < 400;
        // Qt rewinds a POST's body to get ready for a 307 or 308 even when it
        // will not follow it; the body refuses, but the answer itself came whole.
        const bool cutShort = error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure
            || (error == QNetworkReply::ContentReSendError && !redirect);
        if (status.isValid() && status.toInt() > 0 && !cutShort) {
            drain();
            if (m_inflater && m_compressedRead > 0 && !m_inflater->ended() && m_stop == Stop::None) {
                m_undecodable = QStringLiteral("the compressed answer ends before its stream does");
                m_stop = Stop::Undecodable;
            }
            if (m_stop != Stop::None)
                return outcome();
            HttpResponse response;
            response.url = m_reply->url();
            response.status = status.toInt();
            response.headers = m_reply->rawHeaderPairs();
            response.body = std::move(m_body);
            if (declaresJson(m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()))
                response.json = JsonDocument::parse(response.body);
            if (m_options.accepts(response.status))
                return response;
            return HttpFailure {HttpFailure::Kind::Status, QStringLiteral("refused status %1").arg(response.status),
                std::move(response)};
        }
        if (error == QNetworkReply::SslHandshakeFailedError && m_certificateRefused)
            return HttpFailure {HttpFailure::Kind::Certificate, m_reply->errorString(), std::nullopt};
        const auto kind = isConnectionError(error) ? HttpFailure::Kind::Connection : HttpFailure::Kind::Other;
        // Something took the connection and closed it without a word: the
        // network is there, the service is not.
        const bool closed = error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError;
        if (error == QNetworkReply::ContentReSendError)
            return HttpFailure {kind,
                QStringLiteral("the connection closed before the answer; the request was not sent again"), std::nullopt,
                closed};
        return HttpFailure {kind, m_reply->errorString(), std::nullopt, closed};
    }

    void logOutcome(const HttpResult &result)
    {
        const auto *response = std::get_if<HttpResponse>(&result);
        const auto *failure = std::get_if<HttpFailure>(&result);
        if (failure && failure->response)
            response = &*failure->response;
        QByteArray text;
        if (failure) {
            text += QStringLiteral("*** Failure ***\nuri: %1\nfailure: %2\n")
                        .arg(Mask::url(m_reply->url()), failure->message)
                        .toUtf8();
        }
        if (response) {
            text += QStringLiteral("*** Response ***\nuri: %1\nstatusCode: %2\nheaders:\n%3Response Text:\n")
                        .arg(Mask::url(response->url))
                        .arg(response->status)
                        .arg(logHeaders(response->headers))
                        .toUtf8();
            // The body goes out as bytes: no wide-text copy of a long answer, and
            // no copy at all when it names no secret.
            return requestLogBytes(text, Mask::body(response->body));
        }
        requestLogBytes(text);
    }

    HttpOptions m_options;
    QNetworkReply *m_reply;
    QPointer<QObject> m_context;
    bool m_hasContext;
    HttpCallback m_done;
    QTimer m_timer;
    QTimer m_deadline;
    QByteArray m_body;
    std::unique_ptr<AnswerInflater> m_inflater; // for a gzip or deflate answer
    QByteArray m_compressed; // read from the reply, then inflated into m_body
    qint64 m_compressedRead = 0;
    QString m_undecodable;
    Stop m_stop = Stop::None;
    bool m_certificateRefused = false; // the server's certificate was not trusted
    bool m_connected = false;
};

QNetworkRequest makeRequest(
    const HttpOptions &options, const QString &path, const QByteArray &method, const QByteArray &contentType)
{
    QNetworkRequest request(HttpClient::resolve(options, path));
    // Connections are pooled per origin (HTTP/1.1 keep-alive, six at most):
    // over a distant link each new one costs two or three round trips. A POST
    // still goes out at most once: its body is a OneShotBody, so a POST that
    // meets a closed pooled connection fails instead of being sent again.
    // HTTP/2 stays off: Qt may queue a stream again after the server's GOAWAY,
    // and sending a POST once is proven here on HTTP/1.1 only; allowing it for
    // GETs alone would split each origin into two pools.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Ahead of cover downloads waiting for a connection of the same pool.
    request.setPriority(QNetworkRequest::HighPriority);
    // A 3xx is the caller's to judge; following it would carry the token (and a
    // POST's body) wherever the Location points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Asked for here, Qt leaves the bytes as they come and Exchange inflates
    // them within the answer-size bound. Left to Qt, a compression bomb only
    // stalls the reply until the deadline.
    // Only gzip: its framing is unambiguous, where servers disagree on what "deflate" means.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("gzip"));
    for (const auto &h : options.headers)
        request.setRawHeader(h.first, h.second);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (options.log && lcHttp().isDebugEnabled()) {
        HttpHeaders shown = options.headers;
        shown.append({QByteArrayLiteral("content-type"),
            contentType.isEmpty() ? QByteArrayLiteral("multipart/form-data") : contentType});
        requestLog(QStringLiteral("*** Request ***\nuri: %1\nmethod: %2\nconnectTimeout: %3 ms\nreceiveTimeout: %4 ms\n"
                                  "deadline: %5 ms\nheaders:\n%6")
                       .arg(Mask::url(request.url()), QString::fromLatin1(method))
                       .arg(options.connectTimeoutMs)
                       .arg(options.receiveTimeoutMs)
                       .arg(options.deadlineMs)
                       .arg(logHeaders(shown)));
    }
    return request;
}

} // namespace

namespace HttpClient {

namespace {
WireLimits g_limits;
} // namespace

const WireLimits &limits()
{
    return g_limits;
}

void setLimits(const WireLimits &limits)
{
    g_limits = limits;
}

QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // Time-outs are ours (an idle timer and a deadline per call).
        manager->setTransferTimeout(0);
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        manager->setCookieJar(new NoCookieJar(manager));
    }
    return manager;
}

void setCacheFolder(const QString &folder)
{
    QNetworkAccessManager *manager = network();
    const QList<QNetworkReply *> replies = manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning() && reply->request().attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool())
            reply->abort();
    }
    manager->setCache(folder.isEmpty() ? nullptr : new CoverDiskCache(folder));
}

void cancelAll()
{
    const QList<QPointer<Exchange>> calls = exchangesInFlight();
    for (const QPointer<Exchange> &call : calls) {
        if (call)
            call->cancel();
    }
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
    const QNetworkRequest request
        = makeRequest(options, path, "GET", QByteArrayLiteral("application/json; charset=utf-8"));
    new Exchange(options, network()->get(request), context, std::move(done));
}

void postMultipart(
    const HttpOptions &options, const QString &path, const FormFields &fields, QObject *context, HttpCallback done)
{
    const Multipart::Encoded encoded = Multipart::encode(fields);
    post(options, path, encoded.body, encoded.contentType, context, std::move(done));
}

void post(const HttpOptions &options, const QString &path, const QByteArray &body, const QByteArray &contentType,
    QObject *context, HttpCallback done)
{
    QNetworkRequest request = makeRequest(options, path, "POST", contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto *device = new OneShotBody(body);
    QNetworkReply *reply = network()->post(request, device);
    device->setParent(reply);
    new Exchange(options, reply, context, std::move(done));
}

} // namespace HttpClient
