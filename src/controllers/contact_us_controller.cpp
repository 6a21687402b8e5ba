#include "contact_us_controller.h"

#include "api_answer.h"
#include "core/notices.h"
#include "services/http_helper/http_client.h"
#include "services/local_DB/local_storage.h"
#include "utils/app_config.h"
#include "utils/json_reader.h"
#include "utils/ui.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The members in the order the service expects them.
QByteArray body(const QString &name, const QString &phone, const QString &email, const QString &details)
{
    return JsonObjectWriter()
        .add("name", name)
        .add("phone_number", phone)
        .add("email", email)
        .add("Details", details)
        .finish();
}

} // namespace

void ContactUsController::sendMessage()
{
    Notices::instance()->showLoading();
    HttpOptions options;
    options.baseUrl = AppConfig::current().contactUrl;
    options.headers = {{"accept", "application/json"}, {"cache-control", "no-Cache"}};
    if (const std::optional<QString> token = LocalStorage::getString(SessionStore::tokenKey))
        options.headers.append({"Authorization", "Bearer " + token->toUtf8()});
    options.lowestAcceptedStatus = 200;
    options.firstRefusedStatus = 300;
    options.connectTimeoutMs = timeoutMs;
    options.receiveTimeoutMs = timeoutMs;

    HttpClient::post(options, QString(), body(m_name.trimmed(), m_phone.trimmed(), m_email.trimmed(), m_message.trimmed()),
                     "application/json; charset=utf-8", this, [](const HttpResult &result) {
        Notices::instance()->closeLoadings();
        if (const auto *failure = std::get_if<HttpFailure>(&result)) {
            Ui::ErrorSnackBar(failure->kind == HttpFailure::Kind::Status
                                  ? QStringLiteral("لم يتم استلام رسالتك، يرجى المحاولة لاحقا")
                                  : ApiAnswer::failureText(*failure));
            return;
        }
        const HttpResponse &response = std::get<HttpResponse>(result);
        diag(QStringLiteral("response==> "), QString::fromUtf8(Mask::body(response.body)));
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        const QJsonValue success = answer.value(QStringLiteral("success"));
        if (success == QJsonValue(true))
            return Ui::SuccessSnackBar(QStringLiteral("تم الإرسال بنجاح"));
        const QJsonValue message = answer.value(QStringLiteral("message"));
        if (success.isBool() && message.isString() && !message.toString().isEmpty())
            return Ui::ErrorSnackBar(message.toString());
        Ui::ErrorSnackBar(QStringLiteral("تعذر إرسال رسالتك، يرجى المحاولة مرة أخرى"));
    });
}
