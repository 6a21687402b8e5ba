#include "contact_api.h"

#include "api_service.h"
#include "records/json_reader.h"
#include "services/session/local_storage.h"
#include "settings/app_config.h"

namespace ContactApi {

QByteArray body(const Message &message)
{
    return JsonObjectWriter()
        .add("name", message.name)
        .add("phone_number", message.phone)
        .add("email", message.email)
        .add("Details", message.details)
        .finish();
}

void send(const Message &message, QObject *context, HttpCallback done)
{
    HttpOptions options = ApiService::jsonOptions(AppConfig::current().contactUrl, timeoutMs);
    if (const std::optional<QString> token = LocalStorage::getString(SessionStore::tokenKey))
        options.addHeader(QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8());
    options.lowestAcceptedStatus = 200;
    options.firstRefusedStatus = 300;
    HttpClient::post(options, QString(), body(message), QByteArrayLiteral("application/json; charset=utf-8"), context,
        std::move(done));
}

} // namespace ContactApi
