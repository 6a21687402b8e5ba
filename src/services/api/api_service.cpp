#include "api_service.h"

#include "logging/logging.h"
#include "services/session/local_storage.h"
#include "settings/app_config.h"

ApiService::ApiService()
    : m_settings {
        AppConfig::current().apiBaseUrl, AppConfig::current().restTimeoutMs, AppConfig::current().restTimeoutMs}
{ }

ApiService::ApiService(Settings settings)
    : m_settings(std::move(settings))
{ }

HttpOptions ApiService::jsonOptions(const QUrl &baseUrl, int timeoutMs)
{
    HttpOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeoutMs = timeoutMs;
    options.receiveTimeoutMs = timeoutMs;
    options.headers = {
        {QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-Cache")},
    };
    return options;
}

HttpOptions ApiService::httpClient() const
{
    const std::optional<QString> token = LocalStorage::getString(SessionStore::tokenKey);
    diag(QStringLiteral("token==> "), token ? Mask::secret(*token) : QStringLiteral("null"));

    HttpOptions options = jsonOptions(m_settings.baseUrl, m_settings.connectTimeoutMs);
    options.receiveTimeoutMs = m_settings.receiveTimeoutMs;
    options.lowestAcceptedStatus = 0;
    options.firstRefusedStatus = 501;
    if (LocalStorage::isLoggedIn())
        options.addHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.value_or(QString()).toUtf8());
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
