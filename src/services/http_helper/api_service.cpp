/*
 * Builds the HTTP options for the main API on every call and hands each GET or multipart POST to
 * HttpClient with them. Those options carry the base URL, the time-outs, the accepted status
 * bounds, JSON headers and, when signed in, a bearer token. Because the options are rebuilt per
 * request, a token stored or removed between calls takes effect on the next request. The default
 * time-outs are process-wide and are read only when the default constructor runs.
 */
#include "api_service.h"

#include "services/local_DB/local_storage.h"
#include "utils/app_config.h"
#include "utils/logging.h"

namespace {
// Shared by every default-constructed ApiService; setDefaultTimeouts changes them only for
// services constructed afterwards, not for existing ones.
int g_connectTimeoutMs = 90000;
int g_receiveTimeoutMs = 90000;
} // namespace

ApiService::ApiService()
    : m_settings{AppConfig::current().apiBaseUrl, g_connectTimeoutMs, g_receiveTimeoutMs}
{
}

ApiService::ApiService(Settings settings) : m_settings(std::move(settings)) {}

void ApiService::setDefaultTimeouts(int connectMs, int receiveMs)
{
    g_connectTimeoutMs = connectMs;
    g_receiveTimeoutMs = receiveMs;
}

HttpOptions ApiService::httpClient() const
{
    // Read before the sign-in check so the diagnostic line shows the masked token, or "null", on
    // every request.
    const std::optional<QString> token = LocalStorage::getString(SessionStore::tokenKey);
    diag(QStringLiteral("token==> "), token ? Mask::secret(*token) : QStringLiteral("null"));

    HttpOptions options;
    options.baseUrl = m_settings.baseUrl;
    options.connectTimeoutMs = m_settings.connectTimeoutMs;
    options.receiveTimeoutMs = m_settings.receiveTimeoutMs;
    // Bounds handed to HttpOptions::accepts; they are much wider than HttpHelper's 200 and 300.
    options.lowestAcceptedStatus = 0;
    options.firstRefusedStatus = 501;
    options.headers = {
        {QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-Cache")},
    };
    if (LocalStorage::isLoggedIn()) {
        // When signed in without a stored token, the header still goes out, as "Bearer " with
        // nothing after it.
        QByteArray value = token.value_or(QString()).toUtf8();
        // A line break in a stored token must not become a header of its own.
        value.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        options.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + value});
    }
    return options;
}

void ApiService::get(const QString &path, QObject *context, HttpCallback done) const
{
    HttpClient::get(httpClient(), path, context, std::move(done));
}

void ApiService::post(const QString &path, const FormFields &fields, QObject *context, HttpCallback done) const
{
    HttpClient::postMultipart(httpClient(), path, fields, context, std::move(done));
}
