#include "auth_controller.h"

#include "api_answer.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "models/account_models.h"
#include "services/http_helper/api_service.h"
#include "services/local_DB/local_storage.h"
#include "utils/functions.h"
#include "utils/ui.h"

void AuthController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit changed();
}

void AuthController::signIn()
{
    Notices::instance()->showLoading();
    const QString email = m_email.trimmed();
    const FormFields fields{{QStringLiteral("email"), email},
                            {QStringLiteral("uuid"), CommonFunctions::getDeviceID()}};
    diag(QStringLiteral("body==> "), QStringLiteral("{email: %1, uuid: %2}").arg(email, CommonFunctions::getDeviceID()));

    ApiService().post(QStringLiteral("users/auth/login"), fields, this, [this, email](const HttpResult &result) {
        Notices::instance()->closeLoadings();
        const std::optional<SignResponseModel> accepted = ApiAnswer::accepted<SignResponseModel>(result, "sign-in");
        if (!accepted)
            return;
        const SignResponseModel response = *accepted;
        const std::optional<User> user = response.data ? response.data->user : std::nullopt;
        const QString token = response.data ? response.data->accessToken.value_or(QString()) : QString();
        // Each write waits for the one before it; then the code screen opens.
        LocalStorage::setString(SessionStore::tokenKey, token, [=](bool) {
            LocalStorage::setString(SessionStore::userDataKey,
                                    user ? QString::fromUtf8(user->toJson()) : QStringLiteral("null"), [=](bool) {
                const QVariant userEmail = user && user->email ? QVariant(*user->email) : QVariant();
                LocalStorage::setString(SessionStore::emailKey, userEmail, [=](bool) {
                    const QVariant id = user && user->id ? QVariant(QString::number(*user->id)) : QVariant();
                    LocalStorage::setString(SessionStore::idKey, id, [=](bool) {
                        Navigator::instance()->push(QStringLiteral("PhoneVerificationScreen"),
                                                    {{QStringLiteral("email"), email},
                                                     {QStringLiteral("response"), QVariant::fromValue(response)}},
                                                    true);
                    });
                });
            });
        });
    });
}
