/*
 * Runs sign-in by e-mail. setEmail keeps the typed address, and signIn posts it, trimmed, with the
 * device identifier to users/auth/login under a loading overlay. A connection failure is reported
 * with the service's base address. Other answers go through ApiAnswer::accepted. An accepted
 * SignResponse is stored before the code-entry screen is pushed with the address and the response.
 */
#include "auth_controller.h"

#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "models/account_models.h"
#include "requests/api_answer.h"
#include "requests/signed_in_answer.h"
#include "services/api/api_service.h"
#include "settings/app_config.h"
#include "settings/device_id.h"

void AuthController::setEmail(const QString &email)
{
    // An equal value returns early, so changed is emitted only on a real change.
    if (m_email == email)
        return;
    m_email = email;
    emit changed();
}

void AuthController::signIn()
{
    const auto overlay = LoadingOverlay::show();
    const QString email = m_email.trimmed();
    const FormFields fields {{QStringLiteral("email"), email}, {QStringLiteral("uuid"), DeviceId::read()}};
    diag(QStringLiteral("body==> "),
        QStringLiteral("{email: %1, uuid: %2}").arg(Mask::personal(email), Mask::personal(DeviceId::read())));

    ApiService().post(
        QStringLiteral("users/auth/login"), fields, this, [this, email, overlay](const HttpResult &result) {
            // The overlay closes first, on every path, failures included.
            overlay->close();
            if (const auto *failure = std::get_if<HttpFailure>(&result);
                failure && failure->kind == HttpFailure::Kind::Connection) {
                qCWarning(lcHttp).noquote() << "sign-in: the service cannot be reached:" << failure->message;
                ApiAnswer::showError(ApiAnswer::unreachableText(config().apiBaseUrl));
                return;
            }
            const std::optional<SignResponse> accepted = ApiAnswer::accepted<SignResponse>(result, "sign-in");
            if (!accepted)
                return;
            const SignResponse response = *accepted;
            // The store answers after it has written, maybe once this screen has gone.
            SignedInAnswer::store(response, [email, response, navigator = &navigator()] {
                navigator->push(QStringLiteral("EmailCodeScreen"),
                    {{QStringLiteral("email"), email}, {QStringLiteral("response"), QVariant::fromValue(response)}},
                    Navigator::FreshControllers);
            });
        });
}
