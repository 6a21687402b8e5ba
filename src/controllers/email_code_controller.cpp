/*
 * Confirms the code mailed to an address and moves the user on. start keeps the address and the
 * sign-up answer that opened the screen, setCode keeps the typed code, and verifyCode posts both
 * to users/auth/verify-email-code under a loading overlay. An accepted answer leads one of two
 * ways. If local storage does not show a login, the user returns to email sign-in with the address
 * filled in. Otherwise the login flag and user data are written, the account is kept, pending
 * payments are settled, and the user goes to home or to the plans, as the opening answer's user
 * was active or not.
 */
#include "email_code_controller.h"

#include "payments/payment_settler.h"

#include "auth_controller.h"
#include "core/controller_registry.h"
#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "requests/api_answer.h"
#include "requests/kept_account.h"
#include "services/api/api_service.h"
#include "services/session/local_storage.h"

void EmailCodeController::start(const QString &email, const QVariant &response)
{
    m_email = email;
    // A variant holding something other than a SignResponse gives a default one, so a screen
    // opened without a response is treated as an inactive account below.
    m_userResponse = response.value<SignResponse>();
    emit changed();
}

void EmailCodeController::verifyCode()
{
    // The overlay is closed first in the answer handler, before any branch returns.
    const auto overlay = LoadingOverlay::show();
    const FormFields fields {{QStringLiteral("code"), m_code}, {QStringLiteral("email"), m_email}};
    // Only masked forms of the code and the address reach the diagnostic log.
    diag(QStringLiteral("body==> "),
        QStringLiteral("{code: %1, email: %2}").arg(Mask::secret(m_code), Mask::personal(m_email)));

    ApiService().post(
        QStringLiteral("users/auth/verify-email-code"), fields, this, [this, overlay](const HttpResult &result) {
            overlay->close();
            // Only connection failures are reported here. Every other result goes to
            // ApiAnswer::accepted, and when that gives nothing the handler simply stops.
            if (const auto *failure = std::get_if<HttpFailure>(&result);
                failure && failure->kind == HttpFailure::Kind::Connection) {
                Snacks::error(failure->message);
                return;
            }
            const std::optional<SignResponse> response = ApiAnswer::accepted<SignResponse>(result, "code verification");
            if (!response)
                return;
            if (!LocalStorage::isLoggedIn()) {
                // The address is confirmed but no answer gave a token: signed in
                // is not true yet, so the user signs in with the address filled in.
                Snacks::success(QStringLiteral("تم تأكيد بريدك الإلكتروني، يرجى تسجيل الدخول"));
                // Copied before navigating, since the navigation with fresh controllers may end
                // this controller's screen.
                const QString email = m_email;
                navigator().replaceAll(QStringLiteral("EmailSignInScreen"), {}, Navigator::FreshControllers);
                // No AuthController found means the sign-in screen opens with the address empty.
                if (auto *signIn = ControllerRegistry::instance()->find<AuthController>())
                    signIn->setEmail(email);
                return;
            }
            notices().showToast(QStringLiteral("تم الدخول بنجاح"), QColor(0xFF4CAF50));
            const std::optional<User> user = response->data ? response->data->user : std::nullopt;
            // The response that opened the screen decides, not this one.
            const bool active
                = m_userResponse.data && m_userResponse.data->user && m_userResponse.data->user->isActive();
            // Kept as the account this start decided on, for a start without the service.
            std::optional<User> kept = user ? user : (m_userResponse.data ? m_userResponse.data->user : std::nullopt);
            // The stored flag is the opening answer's verdict, overriding this answer's. For
            // example, opening user inactive means kept->active is 0.
            if (kept)
                kept->active = active ? 1 : 0;
            PaymentSettler::instance()->noteAccountActive(active);
            // The storage callback ignores its success flag, so navigation happens whether or not
            // the write went through. It captures the navigator pointer, not this.
            LocalStorage::setValues(
                {{SessionStore::isLoginKey, true},
                    {SessionStore::userDataKey, user ? QString::fromUtf8(user->toJson()) : QStringLiteral("null")}},
                [active, kept, navigator = &navigator()](bool) {
                    if (kept)
                        KeptAccount::keep(*kept);
                    // A payment this account left in progress is settled now.
                    PaymentSettler::instance()->settle();
                    // An active account clears the stack for home. An inactive one only replaces
                    // the top screen with the plans.
                    if (active)
                        navigator->replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
                    else
                        navigator->replace(QStringLiteral("PlansScreen"), {}, Navigator::FreshControllers);
                });
        });
}
