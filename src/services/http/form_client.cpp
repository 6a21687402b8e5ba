#include "form_client.h"

#include "logging/logging.h"
#include "settings/app_config.h"

FormClient::FormClient()
    : FormClient(Settings {
        AppConfig::current().legacyUrl, AppConfig::current().legacyTimeoutMs, AppConfig::current().legacyTimeoutMs})
{ }

FormClient::FormClient(Settings settings)
{
    diag(QString(), QStringLiteral("inside init..."));
    m_options.baseUrl = settings.baseUrl;
    m_options.connectTimeoutMs = settings.connectTimeoutMs;
    m_options.receiveTimeoutMs = settings.receiveTimeoutMs;
    m_options.lowestAcceptedStatus = 200;
    m_options.firstRefusedStatus = 300;
    m_options.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
}

void FormClient::postForm(const FormFields &fields, QObject *context, HttpCallback done, const QString &path) const
{
    HttpClient::postMultipart(m_options, path, fields, context, std::move(done));
}

void FormClient::postMap(const QString &pathOrUrl, const UrlFormMap &map, QObject *context, HttpCallback done) const
{
    HttpClient::post(
        m_options, pathOrUrl, FormEncoding::encodeMap(map), defaultContentType(), context, std::move(done));
}

void FormClient::get(const QString &pathOrUrl, QObject *context, HttpCallback done) const
{
    HttpClient::get(m_options, pathOrUrl, context, std::move(done));
}
