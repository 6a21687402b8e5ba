/*
 * Sends the contact form's trimmed fields through ContactApi under a loading overlay and turns the
 * answer into a snack. The send counts as a success only when the JSON field "success" is exactly
 * true, and only then is sent emitted.
 */
#include "contact_us_controller.h"

#include "core/loading_overlay.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "logging/logging.h"
#include "requests/api_answer.h"
#include "services/api/contact_api.h"

#include <QJsonDocument>
#include <QJsonObject>

void ContactUsController::sendMessage()
{
    const auto overlay = LoadingOverlay::show();
    const ContactApi::Message message {m_name.trimmed(), m_phone.trimmed(), m_email.trimmed(), m_message.trimmed()};
    ContactApi::send(message, this, [this, overlay](const HttpResult &result) {
        overlay->close();
        // A status failure gets its own text; connection failures and other failures use the
        // shared wording.
        if (const auto *failure = std::get_if<HttpFailure>(&result)) {
            Snacks::error(failure->kind == HttpFailure::Kind::Status
                    ? QStringLiteral("لم يتم استلام رسالتك، يرجى المحاولة لاحقا")
                    : ApiAnswer::failureText(*failure));
            return;
        }
        const HttpResponse &response = std::get<HttpResponse>(result);
        diag(QStringLiteral("response==> "), QString::fromUtf8(Mask::body(response.body)));
        const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
        const QJsonValue success = answer.value(QStringLiteral("success"));
        if (success == QJsonValue(true)) {
            Snacks::success(QStringLiteral("تم الإرسال بنجاح"));
            emit sent();
            return;
        }
        const QJsonValue message = answer.value(QStringLiteral("message"));
        // The service's own message is shown only when success is a boolean and the message is a
        // non-empty string; {"success": false, "message": ""} falls back to the generic text.
        if (success.isBool() && message.isString() && !message.toString().isEmpty())
            return Snacks::error(message.toString());
        Snacks::error(QStringLiteral("تعذر إرسال رسالتك، يرجى المحاولة مرة أخرى"));
    });
}
