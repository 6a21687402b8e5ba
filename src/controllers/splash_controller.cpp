#include "splash_controller.h"

#include "core/connectivity.h"
#include "core/navigator.h"
#include "core/snacks.h"
#include "models/account_models.h"
#include "payments/payment_settler.h"
#include "requests/api_answer.h"
#include "requests/kept_account.h"
#include "services/api/api_service.h"
#include "services/session/local_storage.h"
#include "services/session/offline_copy.h"

SplashController::SplashController(QObject *parent)
    : Controller(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SplashController::onTimer);
}

void SplashController::onInit()
{
    m_signedIn = LocalStorage::getBool(SessionStore::isLoginKey);
    m_timer.start(splashMs);
}

void SplashController::onTimer()
{
    if (!m_signedIn) {
        navigator().replace(QStringLiteral("EmailSignInScreen"));
        return;
    }
    checkUserActive();
}

void SplashController::retry()
{
    if (failure().isEmpty())
        return; // a check is already running
    setFailure({});
    emit changed();
    checkUserActive();
}

void SplashController::retryBySelf()
{
    // Like every screen, once the connection returns; the failure already said
    // why, so a try that fails again says nothing new.
    if (!m_waitsForService || failure().isEmpty())
        return;
    m_quiet = true;
    retry();
}

namespace {
// The service's envelope, when an error answer is one.
struct ErrorEnvelope
{
    std::optional<bool> success;
    std::optional<QString> message;
    static ErrorEnvelope fromJson(JsonReader &r) { return {r.boolean("success"), r.text("message")}; }
};
} // namespace

void SplashController::serviceFailed(const HttpResponse &response)
{
    // The service failed, not the session: the user is told why. With the
    // service's own reason the sign-in screen follows (the session stays);
    // without one the splash offers a retry.
    m_waitsForService = false;
    m_quiet = false;
    auto envelope = response.read<ErrorEnvelope>();
    if (const auto *e = std::get_if<ErrorEnvelope>(&envelope); e && e->message && !e->message->isEmpty()) {
        navigator().replace(QStringLiteral("EmailSignInScreen"));
        Snacks::error(*e->message);
        return;
    }
    setFailure(ApiAnswer::failureText(HttpFailure {HttpFailure::Kind::Status, {}, {}}));
    emit changed();
    Snacks::error(failure());
}

void SplashController::failed(const QString &text, bool unreachable)
{
    m_waitsForService = unreachable;
    setFailure(text);
    emit changed();
    if (!std::exchange(m_quiet, false))
        Snacks::error(text);
    Connectivity *connectivity = Connectivity::instance();
    if (!unreachable || !connectivity)
        return;
    connect(connectivity, &Connectivity::retryNow, this, &SplashController::retryBySelf, Qt::UniqueConnection);
    connectivity->unreachable();
}

void SplashController::checkUserActive()
{
    const int recordedBefore = PaymentSettler::instance()->recordedCount();
    ApiService().get(QStringLiteral("users/auth/profile"), this, [this, recordedBefore](const HttpResult &result) {
        if (const auto *response = std::get_if<HttpResponse>(&result); response && response->status != 200) {
            if (response->status >= 500)
                return serviceFailed(*response);
            // Refused (an expired token, say): sign in again; the stored session stays.
            navigator().replace(QStringLiteral("EmailSignInScreen"));
            return;
        }
        const bool unreachable = ApiAnswer::unreachable(result);
        if (unreachable && startFromCopy())
            return;
        auto answer = ApiAnswer::read<ProfileResponse>(result, "start-up profile");
        if (const QString *problem = std::get_if<QString>(&answer))
            return failed(*problem, unreachable);
        m_quiet = false;
        m_waitsForService = false;
        if (Connectivity *connectivity = Connectivity::instance())
            connectivity->reachable();
        const std::optional<User> user = std::get<ProfileResponse>(answer).data;
        if (std::get<ProfileResponse>(answer).success == true && OfflineCopy::instance())
            OfflineCopy::instance()->keepAnswer(QStringLiteral("profile"), std::get<HttpResponse>(result).body);
        diag(QStringLiteral("_userData==> "),
            (user && user->active ? QString::number(*user->active) : QString()) + QStringLiteral(", ")
                + Mask::personal(user ? user->username.value_or(QString()) : QString()));
        // A payment recorded while this answer was on its way has made the account active.
        const bool active = (user && user->isActive()) || PaymentSettler::instance()->recordedCount() != recordedBefore;
        PaymentSettler::instance()->noteAccountActive(active);
        navigator().replaceAll(
            active ? QStringLiteral("HomeScreen") : QStringLiteral("PlansScreen"), {}, Navigator::FreshControllers);
    });
}

bool SplashController::startFromCopy()
{
    // Without the service, an account kept as active opens its library from
    // the offline copy; the screens say so and refresh once the service answers.
    const std::optional<User> account = KeptAccount::read();
    if (!account || !account->isActive())
        return false;
    qCInfo(lcApp) << "the service cannot be reached: the library opens from the offline copy";
    if (Connectivity *connectivity = Connectivity::instance()) {
        connectivity->unreachable();
        // The check the start skipped is made once the service answers again.
        connect(
            connectivity, &Connectivity::serviceBack, this, &SplashController::recheckAccount, Qt::UniqueConnection);
    }
    navigator().replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
    return true;
}

void SplashController::recheckAccount()
{
    if (Connectivity *connectivity = Connectivity::instance())
        disconnect(connectivity, &Connectivity::serviceBack, this, &SplashController::recheckAccount);
    ApiService().get(QStringLiteral("users/auth/profile"), this, [this](const HttpResult &result) {
        if (ApiAnswer::unreachable(result)) {
            // Not yet after all: again when it answers next.
            if (Connectivity *connectivity = Connectivity::instance())
                connect(connectivity, &Connectivity::serviceBack, this, &SplashController::recheckAccount,
                    Qt::UniqueConnection);
            return;
        }
        const auto *response = std::get_if<HttpResponse>(&result);
        if (!response)
            return; // the service failed otherwise; the library stays as it is
        if (response->status == 401 || response->status == 403) {
            qCInfo(lcApp) << "the session kept while offline is no longer accepted: sign in again";
            navigator().replaceAll(QStringLiteral("EmailSignInScreen"));
            return;
        }
        const ReadResult<ProfileResponse> read = response->read<ProfileResponse>();
        const auto *profile = std::get_if<ProfileResponse>(&read);
        if (response->status != 200 || !profile || profile->success != true)
            return;
        if (OfflineCopy *copy = OfflineCopy::instance())
            copy->keepAnswer(QStringLiteral("profile"), response->body);
        const bool active = profile->data && profile->data->isActive();
        PaymentSettler::instance()->noteAccountActive(active);
        if (!active)
            navigator().replaceAll(QStringLiteral("PlansScreen"), {}, Navigator::FreshControllers);
    });
}
