/*
 * Holds the HTTP options for the legacy endpoint and forwards form, URL-encoded and GET requests
 * to HttpClient with them. The options cover base URL, time-outs, status bounds 200 and 300, an
 * Accept header and any headers added later. Apart from addHeader, the options are fixed at
 * construction.
 */
#include "http_helper.h"

#include "utils/app_config.h"
#include "utils/logging.h"

namespace {
// Process-wide defaults, read only by the default constructor; setDefaultTimeouts affects helpers
// constructed afterwards.
int g_connectTimeoutMs = 50000;
int g_receiveTimeoutMs = 50000;
} // namespace

HttpHelper::HttpHelper() : HttpHelper(Settings{AppConfig::current().legacyUrl, g_connectTimeoutMs, g_receiveTimeoutMs}) {}

HttpHelper::HttpHelper(Settings settings)
{
    diag(QString(), QStringLiteral("inside init..."));
    m_options.baseUrl = settings.baseUrl;
    m_options.connectTimeoutMs = settings.connectTimeoutMs;
    m_options.receiveTimeoutMs = settings.receiveTimeoutMs;
    m_options.lowestAcceptedStatus = 200;
    m_options.firstRefusedStatus = 300;
    m_options.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
}

void HttpHelper::setDefaultTimeouts(int connectMs, int receiveMs)
{
    g_connectTimeoutMs = connectMs;
    g_receiveTimeoutMs = receiveMs;
}

// CR, LF and NUL are stripped from the value so it cannot split into a header of its own; the name
// is used unchanged, and a repeated name is appended rather than replaced.
void HttpHelper::addHeader(const QByteArray &name, const QByteArray &value)
{
    QByteArray clean = value;
    clean.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    m_options.headers.append({name, clean});
}

void HttpHelper::postForm(const FormFields &fields, QObject *context, HttpCallback done, const QString &path) const
{
    HttpClient::postMultipart(m_options, path, fields, context, std::move(done));
}

void HttpHelper::postMap(const QString &pathOrUrl, const UrlFormMap &map, QObject *context, HttpCallback done) const
{
    // The map is URL-encoded by FormEncoding::encodeMap and sent with defaultContentType() as its
    // Content-Type.
    HttpClient::post(m_options, pathOrUrl, FormEncoding::encodeMap(map), defaultContentType(), context,
                     std::move(done));
}

void HttpHelper::get(const QString &pathOrUrl, QObject *context, HttpCallback done) const
{
    HttpClient::get(m_options, pathOrUrl, context, std::move(done));
}
