#include "payment_controller.h"

#include "api_answer.h"
#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "models/coupon_models.h"
#include "services/api/api_service.h"
#include "services/gateway/lahza_gateway.h"
#include "services/session/local_storage.h"
#include "utils/app_config.h"
#include "utils/json_text.h"
#include "widgets/webview/web_view_factory.h"
#include "widgets/webview/web_view_window.h"

#include <QColor>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

const QColor kGreen(0xFF4CAF50);

QString messageOr(const std::optional<QString> &message, const QString &fallback)
{
    return message && !message->isEmpty() ? *message : fallback;
}

// users/auth/pay for every method. done(true) once the service recorded it.
void recordSubscription(qint64 planId, const QString &type, const QString &code, const QString &payDetails,
    QPointer<PaymentController> screen, std::function<void()> done = {})
{
    Notices *notices = Notices::instance();
    const auto overlay = LoadingOverlay::show();
    const FormFields fields {
        {QStringLiteral("plan_id"), FormValue(planId)},
        {QStringLiteral("code"), code},
        {QStringLiteral("payment_details"), payDetails},
        {QStringLiteral("type"), type},
    };
    diag(QStringLiteral("payBody=> "), QStringLiteral("plan_id: %1, type: %2").arg(planId).arg(type));
    // The notice overlay outlives every screen, so the answer is handled even
    // when the payment screen has gone meanwhile.
    ApiService().post(QStringLiteral("users/auth/pay"), fields, notices, [=](const HttpResult &result) {
        auto answer = ApiAnswer::read<CouponResponse>(result, "pay");
        if (const QString *problem = std::get_if<QString>(&answer)) {
            Snacks::error(*problem);
        } else {
            const CouponResponse &response = std::get<CouponResponse>(answer);
            if (response.success != true) {
                Snacks::error(
                    messageOr(response.message, QStringLiteral("تعذر إتمام الاشتراك، يرجى المحاولة مرة أخرى")));
            } else if (type == QLatin1String("visa") || type == QLatin1String("coupon")) {
                Snacks::success(QStringLiteral("تم الاشتراك بنجاح"));
                Navigator::instance()->replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
            } else if (screen) {
                const qint64 order = response.data ? response.data->id.value_or(0) : 0;
                emit screen->teleLinkOrdered(order);
            }
        }
        overlay->close();
        if (done)
            done();
    });
}

} // namespace

PaymentController::PaymentController(QObject *parent)
    : Controller(parent)
{ }

void PaymentController::setPlan(const QVariant &plan)
{
    if (plan.canConvert<Plan>())
        setPlan(plan.value<Plan>());
}

void PaymentController::setCouponText(const QString &text)
{
    if (text == m_couponText)
        return;
    m_couponText = text;
    emit changed();
}

void PaymentController::changeChoose(const QString &key)
{
    m_chosenKey = key;
    emit changed();
}

void PaymentController::fetchLahzaSettings()
{
    const auto overlay = LoadingOverlay::show();
    ApiService().get(QStringLiteral("admins/settings"), this, [this, overlay](const HttpResult &result) {
        auto answer = ApiAnswer::read<LahzaSettingsResponse>(result, "settings");
        overlay->close();
        if (const QString *problem = std::get_if<QString>(&answer)) {
            Snacks::error(*problem);
            return;
        }
        LahzaSettingsResponse &response = std::get<LahzaSettingsResponse>(answer);
        if (response.success != true) {
            Snacks::error(messageOr(response.message, QStringLiteral("تعذر تحميل إعدادات الدفع، يرجى المحاولة لاحقا")));
            return;
        }
        m_keys = std::move(response.data);
    });
}

void PaymentController::next(QQuickWindow *mainWindow)
{
    if (m_chosenKey == QLatin1String("coupon"))
        emit couponSheetRequested();
    else if (m_chosenKey == QLatin1String("telelink"))
        applyPayment(planId(), QStringLiteral("telelink"));
    else
        startCardPayment(mainWindow);
}

bool PaymentController::submitCoupon()
{
    if (m_couponText.trimmed().isEmpty()) {
        Notices::instance()->showToast(QStringLiteral("Enter coupon first!"));
        return false;
    }
    applyPayment(planId(), QStringLiteral("coupon"));
    return true;
}

void PaymentController::applyPayment(qint64 planId, const QString &type, const QString &payDetails)
{
    const QString code = type == QLatin1String("coupon") ? m_couponText : QString();
    recordSubscription(planId, type, code, payDetails, this);
}

namespace {
// The one member read before the rest of a gateway answer.
struct GatewayStatus
{
    std::optional<bool> status;
    static GatewayStatus fromJson(JsonReader &r) { return {r.boolean("status")}; }
};
} // namespace

void PaymentController::startCardPayment(QQuickWindow *mainWindow)
{
    LahzaGateway::Transaction transaction;
    transaction.email = LocalStorage::getString(SessionStore::emailKey).value_or(QString());
    transaction.userId = LocalStorage::getString(SessionStore::idKey).value_or(QString());
    const std::optional<qint64> amount = LahzaGateway::amountFor(m_plan.price);
    if (!amount) {
        qCWarning(lcApp) << "card payment refused: the plan's price is out of range";
        Snacks::error(QStringLiteral("سعر الباقة غير صالح، يرجى التواصل معنا"));
        return;
    }
    transaction.amount = *amount;
    transaction.planId = planId();
    const QPointer<QQuickWindow> window(mainWindow);
    const qint64 plan = planId();
    const std::optional<LahzaData> keys = m_keys;
    LahzaGateway::initialize(AppConfig::current().gatewayBase, keys ? keys->secretKey : std::nullopt, transaction, this,
        [this, window, plan, keys](const HttpResult &result) {
            if (const auto *failure = std::get_if<HttpFailure>(&result)) {
                const int status = failure->response ? failure->response->status : 0;
                // Only the gateway refusing the credentials ends the session;
                // a lost connection or a broken answer leaves it as it is.
                if (status == 401 || status == 403)
                    return cardInitialisationFailed(failure->message);
                return cardInitialisationInterrupted(*failure);
            }
            const HttpResponse &response = std::get<HttpResponse>(result);
            // "status" alone decides first: false ends the attempt quietly,
            // whatever the rest of the answer holds.
            auto head = response.read<GatewayStatus>();
            if (const auto *status = std::get_if<GatewayStatus>(&head); status && status->status == false)
                return; // the gateway declined to start: the user stays here
            auto read = response.read<LahzaInitializeResponse>();
            if (const auto *error = std::get_if<ReadError>(&read))
                return cardInitialisationInterrupted(HttpFailure {HttpFailure::Kind::Other, error->toString(), {}});
            const LahzaInitializeResponse &answer = std::get<LahzaInitializeResponse>(read);
            if (!answer.status)
                return cardInitialisationInterrupted(
                    HttpFailure {HttpFailure::Kind::Other, QStringLiteral("no boolean status"), {}});
            if (!answer.data || !answer.data->authorizationUrl || !answer.data->reference)
                return cardInitialisationInterrupted(
                    HttpFailure {HttpFailure::Kind::Other, QStringLiteral("no payment page or reference"), {}});
            QQmlEngine *engine = window ? qmlEngine(window.data()) : nullptr;
            if (!engine)
                engine = qmlEngine(this);
            if (!launchWebView(engine, window, *answer.data->authorizationUrl, *answer.data->reference, plan, keys))
                cardInitialisationInterrupted(HttpFailure {
                    HttpFailure::Kind::Other, QStringLiteral("the payment window could not be opened"), {}});
        });
}

void PaymentController::cardInitialisationInterrupted(const HttpFailure &failure)
{
    qCWarning(lcApp).noquote() << "card payment could not start:" << failure.message;
    Snacks::error(failure.kind == HttpFailure::Kind::Other
            ? QStringLiteral("تعذر بدء عملية الدفع، يرجى المحاولة مرة أخرى")
            : ApiAnswer::failureText(failure));
}

void PaymentController::cardInitialisationFailed(const QString &reason)
{
    qCWarning(lcApp).noquote() << "card payment could not start:" << reason;
    Notices::instance()->showToast(QStringLiteral("Token expired, plz try again"));
    LocalStorage::setString(SessionStore::isLoginKey, false);
    LocalStorage::signOut();
    Navigator::instance()->replaceAll(QStringLiteral("EmailSignInScreen"));
}

WebViewWindow *PaymentController::launchWebView(QQmlEngine *engine, QQuickWindow *mainWindow, const QString &url,
    const QString &reference, qint64 planId, const std::optional<LahzaData> &keys)
{
    // Configured as the book window is, then watched for the closing address.
    WebViewWindow *window = WebViewFactory::createConfigured(engine, mainWindow);
    if (!window)
        return nullptr;

    const QUrl base = AppConfig::current().gatewayBase;
    const std::optional<QString> secret = keys ? keys->secretKey : std::nullopt;
    const QPointer<QQuickWindow> main(mainWindow);
    window->addOnUrlRequestCallback([base, reference, planId, secret, main](const QString &address) {
        if (!LahzaGateway::isClosingAddress(base, address))
            return;
        LahzaGateway::verify(base, reference, secret, Notices::instance(), [planId, main](const HttpResult &result) {
            // The outcome's notice shows in the main window: bring it forward
            // (the payment window stays open behind it).
            if (main) {
                main->raise();
                main->requestActivate();
            }
            const HttpResponse *response = std::get_if<HttpResponse>(&result);
            std::optional<LahzaVerifyResponse> answer;
            if (response) {
                auto read = response->read<LahzaVerifyResponse>();
                if (auto *value = std::get_if<LahzaVerifyResponse>(&read); value && value->status)
                    answer = *value;
            }
            if (!answer) {
                // No usable answer: nothing is recorded, and the user is told to check back.
                qCWarning(lcApp) << "payment verification brought no usable answer";
                Snacks::error(QStringLiteral("تعذر التحقق من عملية الدفع، يرجى المحاولة لاحقا أو التواصل معنا"));
                return;
            }
            if (!answer->paid()) {
                WebViewWindow::clearAll();
                Snacks::error(QStringLiteral("عملية الدفع غير مقبولة، برجاء تحقق من البيانات المدخلة"));
                return;
            }
            const QString details = JsonText::write(response->body).value_or(QString());
            recordSubscription(planId, QStringLiteral("visa"), QString(), details, nullptr, [] {
                WebViewWindow::clearAll();
                Notices::instance()->showToast(QStringLiteral("تم الدفع بنجاح"), kGreen);
            });
        });
    });
    QObject::connect(window, &WebViewWindow::closed, [] { diag(QString(), QStringLiteral("on close")); });
    window->launch(url);
    return window;
}
