/*
 * Runs the three ways to pay for one plan. Coupon and TeleLink go through recordSubscription,
 * which posts to users/auth/pay with the app-wide notice overlay as the request's context, so the
 * answer is still handled after the screen is gone. A lost answer leads to a profile check instead
 * of a resend. The card way starts in startCardPayment, which first asks earlierPaymentInTheWay
 * whether an older card payment must end. It then initialises a gateway transaction with the
 * fetched keys, checks the page address, has PaymentSettler write the pending payment down, and
 * only then opens the payment window. m_starting and m_checkingEarlier keep repeated presses from
 * starting a second charge.
 */
#include "payment_controller.h"

#include "actions/account_actions.h"
#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "models/account_models.h"
#include "models/coupon_models.h"
#include "payments/payment_settler.h"
#include "requests/api_answer.h"
#include "security/url_policy.h"
#include "services/api/api_service.h"
#include "services/gateway/lahza_gateway.h"
#include "services/session/local_storage.h"
#include "settings/app_config.h"
#include "text/json_text.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QColor>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// An empty message counts as absent, so a message of "" gives the fallback.
QString messageOr(const std::optional<QString> &message, const QString &fallback)
{
    return message && !message->isEmpty() ? *message : fallback;
}

// After a coupon or TeleLink request whose answer was lost: an account that is
// active now was subscribed by it.
// notices: the app-wide overlay, which outlives every screen.
void checkAccountAfterLostAnswer(const QString &type, Notices *notices)
{
    // The notice overlay is the context here too, so the check outlives the payment screen.
    ApiService().get(QStringLiteral("users/auth/profile"), notices, [type](const HttpResult &result) {
        auto answer = ApiAnswer::read<ProfileResponse>(result, "profile");
        const auto *profile = std::get_if<ProfileResponse>(&answer);
        // subscribed is called only when the profile reads as active and the settler does not
        // already hold the account as active, so a subscription already noted is not reported
        // twice.
        if (!profile || !profile->data || !profile->data->isActive() || PaymentSettler::instance()->accountActive()) {
            qCInfo(lcApp).noquote() << type << "request: the account does not show it was recorded";
            return;
        }
        PaymentSettler::instance()->subscribed();
    });
}

// users/auth/pay for the coupon and TeleLink.
void recordSubscription(qint64 planId, const QString &type, const QString &code, const QString &payDetails,
    QPointer<PaymentController> screen, Notices *notices)
{
    // The overlay is closed at the end of the handler, after every branch.
    const auto overlay = LoadingOverlay::show();
    const FormFields fields {
        {QStringLiteral("plan_id"), FormValue(planId)},
        {QStringLiteral("code"), code},
        {QStringLiteral("payment_details"), payDetails},
        {QStringLiteral("type"), type},
    };
    // Only the plan id and the type are logged; the code and payment details are not.
    diag(QStringLiteral("payBody=> "), QStringLiteral("plan_id: %1, type: %2").arg(planId).arg(type));
    // The notice overlay outlives every screen, so the answer is handled even
    // when the payment screen has gone meanwhile.
    ApiService().post(QStringLiteral("users/auth/pay"), fields, notices, [=](const HttpResult &result) {
        auto answer = ApiAnswer::read<CouponResponse>(result, "pay");
        if (const QString *problem = std::get_if<QString>(&answer)) {
            // No usable answer: the service may still have recorded it. It is
            // not sent again; the account tells.
            Snacks::error(*problem);
            // The request is not repeated; the profile tells whether it was recorded.
            checkAccountAfterLostAnswer(type, notices);
        } else {
            const CouponResponse &response = std::get<CouponResponse>(answer);
            if (response.success != true) {
                Snacks::error(
                    messageOr(response.message, QStringLiteral("تعذر إتمام الاشتراك، يرجى المحاولة مرة أخرى")));
            } else if (type == QLatin1String("visa") || type == QLatin1String("coupon")) {
                PaymentSettler::instance()->subscribed();
            } else {
                // The order is 0 when the answer has no data or no id.
                const qint64 order = response.data ? response.data->id.value_or(0) : 0;
                // Kept on disk until the account is active: a window closed or a
                // client killed before the number was noted shows it again.
                if (order > 0)
                    PaymentSettler::instance()->rememberTeleLinkOrder(order, planId, 0);
                // The QPointer is null once the screen has gone, and then only the remembered
                // order is left.
                if (screen)
                    emit screen->teleLinkOrdered(order);
            }
        }
        overlay->close();
    });
}

} // namespace

PaymentController::PaymentController(QObject *parent)
    : Controller(parent)
{ }

void PaymentController::onInit()
{
    fetchLahzaSettings();
    // Run after the settings request starts, so the card flow finds earlier payments already being
    // checked.
    PaymentSettler::instance()->settle();
}

void PaymentController::setPlan(const QVariant &plan)
{
    // A variant that is not a Plan leaves the current plan and sends no signal.
    if (plan.canConvert<Plan>())
        setPlan(plan.value<Plan>());
}

void PaymentController::setCouponText(const QString &text)
{
    // Equal text returns early, so a write from the QML property binding sends no signal.
    if (text == m_couponText)
        return;
    m_couponText = text;
    emit changed();
}

void PaymentController::changeChoose(const QString &key)
{
    // Any key is stored. next treats every key other than "coupon" and "telelink" as the card way.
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
        // The keys stay only in memory, here and in the settler. A success without data leaves
        // them empty, and the card flow then sends no secret key.
        m_keys = std::move(response.data);
        PaymentSettler::instance()->setKeys(m_keys);
    });
}

void PaymentController::next(QQuickWindow *mainWindow)
{
    // The default chosen key is "visa", which leads to the card flow.
    if (m_chosenKey == QLatin1String("coupon"))
        emit couponSheetRequested();
    else if (m_chosenKey == QLatin1String("telelink"))
        applyPayment(planId(), QStringLiteral("telelink"));
    else
        startCardPayment(mainWindow);
}

bool PaymentController::submitCoupon()
{
    // Blank after trimming, for example "   ", gives the toast and false, and nothing is sent.
    if (m_couponText.trimmed().isEmpty()) {
        notices().showToast(QStringLiteral("Enter coupon first!"));
        return false;
    }
    applyPayment(planId(), QStringLiteral("coupon"));
    return true;
}

void PaymentController::applyPayment(qint64 planId, const QString &type, const QString &payDetails)
{
    // The coupon text is sent only for the coupon type; TeleLink sends an empty code.
    const QString code = type == QLatin1String("coupon") ? m_couponText : QString();
    recordSubscription(planId, type, code, payDetails, this, &notices());
}

namespace {
// The one member read before the rest of a gateway answer.
struct GatewayStatus
{
    // Read apart from the rest, so a declining answer counts as declined even when its other
    // members would not read.
    std::optional<bool> status;
    static GatewayStatus fromJson(JsonReader &r) { return {r.boolean("status")}; }
};
} // namespace

bool PaymentController::earlierPaymentInTheWay(QQuickWindow *mainWindow)
{
    // Set from the press that starts the request until the pending payment is on disk or the start
    // fails.
    if (m_starting)
        return true; // this screen's payment is being started: one press, one charge
    PaymentSettler *settler = PaymentSettler::instance();
    const QList<PendingPayment> earlier = settler->unsettled();
    if (earlier.isEmpty())
        return false;
    // A payment already paid but not yet recorded blocks every new charge, however many are
    // unsettled.
    if (settler->waiting()) {
        // Paid and not yet recorded: the screen shows it; no second charge.
        Snacks::error(QStringLiteral("لديك دفعة قيد التأكيد، فلا حاجة للدفع مرة أخرى"));
        return true;
    }
    // The first unsettled payment with a window still open gets focus instead of a new charge.
    for (const PendingPayment &p : earlier) {
        if (WebViewWindow *open = settler->windowFor(p.reference)) {
            // Its page may still take the money: that window, not a new charge.
            open->window()->raise();
            open->window()->requestActivate();
            return true;
        }
    }
    // Ask the gateway about the earlier ones first; start only once none is left.
    if (!m_checkingEarlier) {
        // Set so that repeated presses during the check queue only one callback.
        m_checkingEarlier = true;
        const QPointer<QQuickWindow> window(mainWindow);
        // The screen and the window are held weakly. A screen gone by the time settling ends does
        // nothing.
        settler->afterSettling([self = QPointer<PaymentController>(this), window] {
            if (!self)
                return;
            self->m_checkingEarlier = false;
            PaymentSettler *settler = PaymentSettler::instance();
            // startCardPayment asks earlierPaymentInTheWay again. With the list empty and
            // m_checkingEarlier cleared, it goes on to the gateway.
            if (settler->unsettled().isEmpty())
                self->startCardPayment(window);
            else if (!settler->waiting())
                Snacks::error(
                    QStringLiteral("تعذر التحقق من عملية دفع سابقة، فلم تبدأ عملية جديدة. يرجى المحاولة بعد قليل."));
        });
    }
    // True also while the check runs, so this press starts nothing itself.
    return true;
}

void PaymentController::startCardPayment(QQuickWindow *mainWindow)
{
    if (earlierPaymentInTheWay(mainWindow))
        return;
    LahzaGateway::Transaction transaction;
    // A missing stored value becomes an empty string.
    transaction.email = LocalStorage::getString(SessionStore::emailKey).value_or(QString());
    transaction.userId = LocalStorage::getString(SessionStore::idKey).value_or(QString());
    const std::optional<qint64> amount = LahzaGateway::amountFor(m_plan.price);
    // A price amountFor cannot convert stops the payment before any request.
    if (!amount) {
        qCWarning(lcApp) << "card payment refused: the plan's price is out of range";
        Snacks::error(QStringLiteral("سعر الباقة غير صالح، يرجى التواصل معنا"));
        return;
    }
    transaction.amount = *amount;
    transaction.planId = planId();
    // Set before the request, so a second press waiting on this one is refused by
    // earlierPaymentInTheWay.
    m_starting = true;
    const QPointer<QQuickWindow> window(mainWindow);
    // Without fetched keys the gateway gets no secret key, and its answer decides what follows.
    const std::optional<LahzaData> keys = m_keys;
    LahzaGateway::initialize(config().gatewayBase, keys ? keys->secretKey : std::nullopt, transaction, this,
        [this, window, transaction](const HttpResult &result) {
            // Every way out but the disk write below ends the start.
            m_starting = false;
            if (const auto *failure = std::get_if<HttpFailure>(&result)) {
                // Without a response the status is 0, which counts as an interruption.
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
            // Only an explicit false ends the attempt quietly, with no message. A missing or
            // unreadable status falls through to the full read.
            if (const auto *status = std::get_if<GatewayStatus>(&head); status && status->status == false)
                return; // the gateway declined to start: the user stays here
            auto read = response.read<LahzaInitializeResponse>();
            if (const auto *error = std::get_if<ReadError>(&read))
                return cardInitialisationInterrupted(HttpFailure {HttpFailure::Kind::Other, error->toString(), {}});
            const LahzaInitializeResponse &answer = std::get<LahzaInitializeResponse>(read);
            // A status that is absent counts as broken; false was already handled above.
            if (!answer.status)
                return cardInitialisationInterrupted(
                    HttpFailure {HttpFailure::Kind::Other, QStringLiteral("no boolean status"), {}});
            if (!answer.data || !answer.data->authorizationUrl || !answer.data->reference)
                return cardInitialisationInterrupted(
                    HttpFailure {HttpFailure::Kind::Other, QStringLiteral("no payment page or reference"), {}});
            // The page address is parsed strictly and must pass the payment-page policy against
            // the configured gateway base.
            if (UrlPolicy::check(UrlPolicy::Use::PaymentPage, QUrl(*answer.data->authorizationUrl, QUrl::StrictMode),
                    config().gatewayBase)
                != UrlPolicy::Verdict::Allow) {
                // Nothing was paid on it: no record, no window.
                qCWarning(lcApp).noquote() << "card payment refused: the payment page is not on the gateway's origin"
                                           << Mask::url(QUrl(*answer.data->authorizationUrl));
                Snacks::error(
                    QStringLiteral("عنوان صفحة الدفع غير موثوق، فلم تُفتح. يرجى المحاولة لاحقا أو التواصل معنا."));
                return;
            }
            PendingPayment pending;
            pending.reference = *answer.data->reference;
            pending.planId = transaction.planId;
            pending.amount = transaction.amount;
            pending.account = LocalStorage::currentAccount();
            const QString url = *answer.data->authorizationUrl;
            // The page opens only once the reference is on disk, so that money
            // taken on it can be found again whatever happens next.
            m_starting = true;
            // The page opens only once the reference is on disk, so money taken on it can be found
            // again. The callback holds the controller weakly, so it also runs after the screen is
            // gone.
            PaymentSettler::instance()->begin(pending,
                [self = QPointer<PaymentController>(this), window, url, reference = pending.reference](bool kept) {
                    PaymentSettler *settler = PaymentSettler::instance();
                    // The flag is cleared whatever the result of the write.
                    if (self)
                        self->m_starting = false;
                    if (!kept) {
                        // The entry is removed because no window will ever open on it.
                        settler->store().remove(reference);
                        Snacks::error(QStringLiteral("تعذر حفظ بيانات الدفع على هذا الجهاز، فلم تُفتح صفحة الدفع. "
                                                     "تحقق من مساحة القرص ومجلد البيانات، ثم حاول مرة أخرى."));
                        return;
                    }
                    // The window's engine comes first, then the controller's. Without either, the
                    // window is reported as failed.
                    QQmlEngine *engine = window ? qmlEngine(window.data()) : nullptr;
                    if (!engine && self)
                        engine = qmlEngine(self.data());
                    if (!engine || !launchWebView(engine, window, url, reference)) {
                        // The settler is told so that the written reference does not wait for a
                        // window that never opened.
                        settler->windowFailed(reference);
                        qCWarning(lcApp) << "card payment could not start: the payment window could not be opened";
                        Snacks::error(QStringLiteral("تعذر بدء عملية الدفع، يرجى المحاولة مرة أخرى"));
                    }
                });
        });
}

void PaymentController::cardInitialisationInterrupted(const HttpFailure &failure)
{
    qCWarning(lcApp).noquote() << "card payment could not start:" << failure.message;
    // Kind::Other covers unreadable and incomplete answers and gets a generic text. Other kinds
    // get ApiAnswer::failureText.
    Snacks::error(failure.kind == HttpFailure::Kind::Other
            ? QStringLiteral("تعذر بدء عملية الدفع، يرجى المحاولة مرة أخرى")
            : ApiAnswer::failureText(failure));
}

void PaymentController::cardInitialisationFailed(const QString &reason)
{
    qCWarning(lcApp).noquote() << "card payment could not start:" << reason;
    // Reached only for 401 or 403, after which the account is forgotten and the stack is replaced
    // with email sign-in.
    notices().showToast(QStringLiteral("Token expired, plz try again"));
    AccountActions::forgetAccount();
    navigator().replaceAll(QStringLiteral("EmailSignInScreen"));
}

WebViewWindow *PaymentController::launchWebView(
    QQmlEngine *engine, QQuickWindow *mainWindow, const QString &url, const QString &reference)
{
    // Configured as the book window is, then watched for the closing address.
    WebViewWindow *window = WebViewFactory::createConfigured(engine, mainWindow, WebViewFactory::Purpose::Payment);
    // A null window tells the caller to report the failure.
    if (!window)
        return nullptr;

    const QUrl base = AppConfig::current().gatewayBase;
    // Every URL the page requests is checked, so reaching the gateway's closing address is passed
    // to the settler under this payment's reference.
    window->addOnUrlRequestCallback([base, reference](const QString &address) {
        if (LahzaGateway::isClosingAddress(base, address))
            PaymentSettler::instance()->closingAddressReached(reference);
    });
    // Watched before launch, so the settler knows the window while its page is loading.
    PaymentSettler::instance()->watchWindow(reference, window, mainWindow);
    QObject::connect(window, &WebViewWindow::closed, [] { diag(QString(), QStringLiteral("on close")); });
    // The page is launched last, after the callback and the watch are in place.
    window->launch(url);
    return window;
}
