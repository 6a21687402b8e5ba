#include "payment_settler.h"

#include "core/connectivity.h"
#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "logging/logging.h"
#include "models/account_models.h"
#include "models/coupon_models.h"
#include "services/api/api_service.h"
#include "services/gateway/lahza_gateway.h"
#include "services/session/local_storage.h"
#include "settings/app_config.h"
#include "text/json_text.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QColor>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>

namespace {

const QString kDeclined = QStringLiteral("عملية الدفع غير مقبولة، برجاء تحقق من البيانات المدخلة");
const QString kNotVerified = QStringLiteral("تعذر التحقق من عملية الدفع، يرجى المحاولة لاحقا أو التواصل معنا");
const QString kTakenNotRecorded
    = QStringLiteral("تم استلام دفعتك، وسيُفعَّل اشتراكك تلقائيا فور تأكيدها. لا حاجة للدفع مرة أخرى.");

// The reference is a secret of the gateway's: logs show a short digest of it,
// enough to match the lines of one payment, never any of its characters.
QString tag(const QString &reference)
{
    return QStringLiteral("payment #")
        + QString::fromLatin1(QCryptographicHash::hash(reference.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

// The gateway's own words for a transaction that took no money, or no longer can.
bool isUnpaidStatus(const QString &status)
{
    static const QStringList unpaid {QStringLiteral("failed"), QStringLiteral("abandoned"), QStringLiteral("declined"),
        QStringLiteral("expired"), QStringLiteral("reversed")};
    return unpaid.contains(status);
}

// A REST answer read as record T; no value (and a log line) when there is none to read.
template<class T> std::optional<T> readAnswer(const HttpResult &result, const char *what)
{
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        qCWarning(lcHttp).noquote() << what << "failed:" << failure->message;
        return std::nullopt;
    }
    ReadResult<T> record = std::get<HttpResponse>(result).template read<T>();
    if (const auto *error = std::get_if<ReadError>(&record)) {
        qCWarning(lcHttp).noquote() << what << "answer cannot be read:" << error->toString();
        return std::nullopt;
    }
    return std::move(std::get<T>(record));
}

// Whether a status carries the service's verdict on a recording: a 2xx, or a
// 4xx other than a time-out or a rate limit. Anything else (a 5xx with or
// without its words, a gateway's 502) is a service in trouble, never a refusal.
bool isServiceVerdict(int status)
{
    if (status >= 200 && status < 300)
        return true;
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// The service's words for a transaction it has already used.
const QString kAlreadyUsed = QStringLiteral("تم استخدام عملية الدفع هذه مسبقاً");

// The account's subscription date (a "yyyy-MM-dd" day) says it was taken out
// before this payment began, so that the payment cannot be what renewed it.
// False when the date cannot be read: the account cannot tell then.
bool subscribedBefore(const User &user, const QDateTime &paymentStarted)
{
    const QDate subscribed = QDate::fromString(user.addDate.value_or(QString()).left(10), Qt::ISODate);
    return subscribed.isValid() && paymentStarted.isValid() && subscribed < paymentStarted.toUTC().date();
}

// The one member of a refusal that tells "no such transaction" from other trouble.
struct GatewayRefusal
{
    std::optional<bool> status;
    static GatewayRefusal fromJson(JsonReader &r) { return {r.boolean("status")}; }
};

// The gateway's "no such transaction": it was never paid.
bool noSuchTransaction(const HttpFailure &failure)
{
    if (!failure.response || failure.response->status != 404)
        return false;
    auto refusal = failure.response->read<GatewayRefusal>();
    const auto *r = std::get_if<GatewayRefusal>(&refusal);
    return r && r->status == false;
}

// What the gateway's verification says of a transaction whose record cannot
// be read: whether it took money, and for which account and plan. Read
// leniently (a text or a number), apart from the strict reading of the
// verification itself, since only this recovery needs these members.
struct GatewayAccount
{
    bool paid = false;
    bool unpaid = false;
    QString userId;
    qint64 planId = 0;
    qint64 amount = 0;

    static QString text(const QJsonValue &v) { return v.isDouble() ? QString::number(v.toInteger()) : v.toString(); }
    static GatewayAccount read(const HttpResult &result)
    {
        GatewayAccount told;
        if (const auto *failure = std::get_if<HttpFailure>(&result)) {
            told.unpaid = noSuchTransaction(*failure);
            return told;
        }
        const QJsonObject root = QJsonDocument::fromJson(std::get<HttpResponse>(result).body).object();
        const QJsonObject data = root.value(QStringLiteral("data")).toObject();
        if (root.value(QStringLiteral("status")) != QJsonValue(true))
            return told;
        const QString status = data.value(QStringLiteral("status")).toString();
        told.unpaid = isUnpaidStatus(status);
        told.paid = status == QLatin1String("success");
        const QJsonObject metadata = data.value(QStringLiteral("metadata")).toObject();
        told.userId = text(metadata.value(QStringLiteral("user_id")));
        told.planId = text(metadata.value(QStringLiteral("plan_id"))).toLongLong();
        told.amount = data.value(QStringLiteral("amount")).toInteger();
        return told;
    }
};

} // namespace

PaymentSettler::PaymentSettler(PendingPaymentStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PaymentSettler::settle);
    connect(m_store, &PendingPaymentStore::changed, this, &PaymentSettler::changed);
}

int PaymentSettler::backOffMs(int attempt)
{
    // 2 s, 4 s, 8 s ... at most a minute apart, as the screens retry.
    return int(std::min<qint64>(2000LL << std::min(attempt, 5), 60 * 1000));
}

namespace {
const QString kCard = QStringLiteral("visa");
const QString kTeleLink = QStringLiteral("telelink");
const QString kTeleLinkPrefix = QStringLiteral("telelink-order-");
} // namespace

QList<PendingPayment> PaymentSettler::unsettled() const
{
    QList<PendingPayment> cards = m_store->forAccount(LocalStorage::currentAccount());
    cards.removeIf([](const PendingPayment &p) { return p.method != kCard; });
    return cards;
}

QString PaymentSettler::teleLinkOrder() const
{
    for (const PendingPayment &p : m_store->forAccount(LocalStorage::currentAccount())) {
        if (p.method == kTeleLink)
            return p.reference.mid(kTeleLinkPrefix.size());
    }
    return {};
}

void PaymentSettler::rememberTeleLinkOrder(qint64 order, qint64 planId, qint64 amount)
{
    const QString account = LocalStorage::currentAccount();
    if (account.isEmpty())
        return;
    for (const PendingPayment &p : m_store->forAccount(account)) {
        if (p.method == kTeleLink)
            m_store->remove(p.reference);
    }
    PendingPayment kept;
    kept.reference = kTeleLinkPrefix + QString::number(order);
    kept.method = kTeleLink;
    kept.planId = planId;
    kept.amount = amount;
    kept.account = account;
    kept.createdAt = QDateTime::currentDateTimeUtc();
    m_store->put(kept);
}

void PaymentSettler::noteAccountActive(bool active)
{
    m_accountActive = active;
    if (!active)
        return;
    // Paid at TeleLink (or otherwise subscribed): the order number is no longer needed.
    for (const PendingPayment &p : m_store->forAccount(LocalStorage::currentAccount())) {
        if (p.method == kTeleLink)
            m_store->remove(p.reference);
    }
}

std::optional<PendingPayment> PaymentSettler::waitingPayment() const
{
    for (const PendingPayment &p : unsettled()) {
        if (p.state != PendingPayment::State::Started)
            return p;
    }
    return std::nullopt;
}

bool PaymentSettler::recordUnreadable() const
{
    return !m_store->unreadableFor(LocalStorage::currentAccount()).isEmpty();
}

void PaymentSettler::choosePayAgain()
{
    qCWarning(lcApp) << "the user chose a new payment despite a payment record that cannot be read";
    m_store->choosePayAgain(LocalStorage::currentAccount());
}

namespace {
QString amountIn(qint64 hundredths)
{
    const qint64 whole = hundredths / 100;
    const qint64 cents = hundredths % 100;
    return QStringLiteral("₪ ") + QString::number(whole)
        + (cents ? QStringLiteral(".%1").arg(cents, 2, 10, QLatin1Char('0')) : QString());
}
} // namespace

QString PaymentSettler::amountText() const
{
    if (const auto payment = waitingPayment())
        return amountIn(payment->amount);
    for (const UnreadablePayment &u : m_store->unreadableFor(LocalStorage::currentAccount())) {
        if (u.amount >= 0)
            return amountIn(u.amount);
    }
    return {};
}

QString PaymentSettler::detail() const
{
    const auto payment = waitingPayment();
    if (!payment) {
        const QList<UnreadablePayment> unread = m_store->unreadableFor(LocalStorage::currentAccount());
        if (unread.isEmpty())
            return {};
        QStringList references;
        for (const UnreadablePayment &u : unread) {
            if (!u.reference.isEmpty())
                references.append(u.reference);
        }
        QString text = QStringLiteral("تعذرت قراءة سجل دفعة سابقة محفوظ على هذا الجهاز، فربما دفعت ولم يُسجَّل "
                                      "اشتراكك بعد. يرجى التواصل معنا قبل الدفع مرة أخرى.");
        if (!references.isEmpty())
            text += QStringLiteral("\nرقم العملية: ") + references.join(QStringLiteral("، "));
        return text;
    }
    if (payment->state == PendingPayment::State::Refused)
        return QStringLiteral("تم استلام المبلغ، لكن الخادم لم يسجل اشتراكك: «%1». يرجى التواصل معنا لإتمامه، ولا "
                              "تدفع مرة أخرى.")
            .arg(payment->refusal);
    return QStringLiteral("تم استلام المبلغ وسيُفعَّل اشتراكك تلقائيا فور تأكيده من الخادم. لا حاجة للدفع مرة أخرى.");
}

QString PaymentSettler::contactText() const
{
    const AppConfig &config = AppConfig::current();
    const auto line = [](const QStringList &values) {
        QStringList set;
        for (const QString &v : values) {
            if (!v.isEmpty())
                set.append(v);
        }
        return set.join(QStringLiteral("  ·  "));
    };
    QStringList lines;
    for (const QString &l :
        {line({config.supportPhone1, config.supportPhone2}), line({config.contactEmail1, config.contactEmail2})}) {
        if (!l.isEmpty())
            lines.append(l);
    }
    return lines.isEmpty() ? QString() : QStringLiteral("للمساعدة تواصل معنا:\n") + lines.join(QLatin1Char('\n'));
}

void PaymentSettler::setKeys(const std::optional<LahzaData> &keys)
{
    if (keys && keys->secretKey)
        m_keys = keys;
}

void PaymentSettler::begin(PendingPayment payment, std::function<void(bool)> done)
{
    payment.accountWasActive = m_accountActive;
    if (!payment.createdAt.isValid())
        payment.createdAt = QDateTime::currentDateTimeUtc();
    qCInfo(lcApp).noquote() << tag(payment.reference) << "started: kept on disk until it is settled";
    // Its page is about to open: until the window is watched it counts as open.
    m_opening.insert(payment.reference);
    m_store->put(payment, [this, reference = payment.reference, done = std::move(done)](bool written) {
        if (!written)
            m_opening.remove(reference);
        done(written);
    });
}

void PaymentSettler::watchWindow(const QString &reference, WebViewWindow *window, QQuickWindow *mainWindow)
{
    m_mainWindow = mainWindow;
    m_windows.insert(reference, window);
    m_opening.remove(reference);
    connect(window, &WebViewWindow::closed, this, [this, reference] {
        m_windows.remove(reference);
        if (m_store->find(reference))
            settle();
    });
}

WebViewWindow *PaymentSettler::windowFor(const QString &reference) const
{
    return m_windows.value(reference);
}

void PaymentSettler::windowFailed(const QString &reference)
{
    m_opening.remove(reference);
    settle();
}

bool PaymentSettler::pageOpen(const QString &reference) const
{
    return (m_windows.value(reference) || m_opening.contains(reference)) && !m_pageDone.contains(reference);
}

void PaymentSettler::closingAddressReached(const QString &reference)
{
    m_watched.insert(reference);
    m_pageDone.insert(reference);
    if (m_store->find(reference))
        return settle();
    // Settled already: each load of the closing address still says the outcome.
    withKeys([this, reference](bool) {
        PendingPayment gone;
        gone.reference = reference;
        verify(gone, false);
    });
}

void PaymentSettler::retry()
{
    m_userAsked = true;
    settle();
}

void PaymentSettler::settle()
{
    if (m_busy) {
        m_again = true;
        return;
    }
    startRound();
}

void PaymentSettler::afterSettling(std::function<void()> done)
{
    m_afterRound.push_back(std::move(done));
    if (!m_busy)
        settle();
}

void PaymentSettler::startRound()
{
    m_retry.stop();
    m_retryLater = false;
    m_queue.clear();
    for (const PendingPayment &p : unsettled()) {
        // An unpaid transaction whose page is still open may yet be paid there.
        if (!(p.state == PendingPayment::State::Started && pageOpen(p.reference)))
            m_queue.append(p.reference);
    }
    QStringList unreadable;
    for (const UnreadablePayment &u : m_store->unreadableFor(LocalStorage::currentAccount())) {
        if (!u.reference.isEmpty() && !m_store->find(u.reference) && !unreadable.contains(u.reference))
            unreadable.append(u.reference);
    }
    if (m_queue.isEmpty() && unreadable.isEmpty())
        return finishRound();
    m_busy = true;
    emit changed();
    withKeys([this, unreadable](bool ok) {
        if (!ok) {
            m_retryLater = true;
            m_queue.clear();
            if (m_userAsked)
                Snacks::error(kNotVerified);
            return settleNext();
        }
        recoverNext(unreadable);
    });
}

void PaymentSettler::recoverNext(QStringList references)
{
    if (references.isEmpty())
        return settleNext();
    const QString reference = references.takeFirst();
    qCInfo(lcApp).noquote() << tag(reference) << "its record cannot be read; asking the gateway what it was";
    const std::optional<QString> secret = m_keys ? m_keys->secretKey : std::nullopt;
    LahzaGateway::verify(AppConfig::current().gatewayBase, reference, secret, this,
        [this, reference, references](const HttpResult &result) {
            const QString account = LocalStorage::currentAccount();
            const QString userId = LocalStorage::getString(SessionStore::idKey).value_or(QString());
            const GatewayAccount told = GatewayAccount::read(result);
            if (told.unpaid) {
                qCInfo(lcApp).noquote() << tag(reference) << "took no money, says the gateway";
                m_store->markUnreadableSettled(reference);
            } else if (told.paid && told.planId > 0 && !userId.isEmpty() && told.userId == userId
                && account == userId) {
                // Ours, paid, and now known again: on record as paid, then settled as any other.
                PendingPayment payment;
                payment.reference = reference;
                payment.planId = told.planId;
                payment.amount = told.amount;
                payment.account = account;
                payment.createdAt = QDateTime::currentDateTimeUtc();
                payment.state = PendingPayment::State::Paid;
                payment.accountWasActive = m_accountActive;
                qCWarning(lcApp).noquote() << tag(reference) << "paid, known again from the gateway; recording it";
                m_store->put(payment);
                m_store->markUnreadableSettled(reference);
                m_queue.append(reference);
            } else {
                qCWarning(lcApp).noquote() << tag(reference) << "the gateway did not tell it; still shown";
                if (!told.paid)
                    m_retryLater = true;
            }
            recoverNext(references);
        });
}

void PaymentSettler::settleNext()
{
    while (!m_queue.isEmpty()) {
        const std::optional<PendingPayment> payment = m_store->find(m_queue.takeFirst());
        // The session may have changed since the round began: another account's is left alone.
        if (payment && payment->account == LocalStorage::currentAccount())
            return verify(*payment, true);
    }
    finishRound();
}

void PaymentSettler::finishRound()
{
    const bool wasBusy = m_busy;
    m_busy = false;
    if (m_again) {
        m_again = false;
        return startRound();
    }
    m_userAsked = false;
    if (m_retryLater)
        scheduleRetry();
    else
        m_attempt = 0;
    auto callbacks = std::exchange(m_afterRound, {});
    for (auto &callback : callbacks)
        callback();
    if (wasBusy)
        emit changed();
}

void PaymentSettler::followConnectivity(Connectivity *connectivity)
{
    m_connectivity = connectivity;
    if (!connectivity)
        return;
    // The screens' own signal that the service (or the network) is back, and
    // F5: a payment waiting for a try settles when the library refreshes.
    const auto tryNowIfWaiting = [this] {
        if (m_retry.isActive())
            settle();
    };
    connect(connectivity, &Connectivity::retryNow, this, tryNowIfWaiting);
    connect(connectivity, &Connectivity::refreshRequested, this, tryNowIfWaiting);
}

void PaymentSettler::noteServiceOutOfReach()
{
    if (Connectivity *connectivity = m_connectivity.data())
        connectivity->unreachable();
}

void PaymentSettler::scheduleRetry()
{
    const int delay = backOffMs(m_attempt++);
    qCInfo(lcApp).noquote() << "payments in progress: next try in" << delay / 1000 << "s";
    m_retry.start(delay);
}

void PaymentSettler::withKeys(std::function<void(bool)> next)
{
    if (m_keys)
        return next(true);
    ApiService().get(QStringLiteral("admins/settings"), this, [this, next](const HttpResult &result) {
        if (auto settings = readAnswer<LahzaSettingsResponse>(result, "settings");
            settings && settings->success == true)
            setKeys(settings->data);
        if (!m_keys)
            qCWarning(lcApp) << "payments in progress: the gateway's key could not be fetched";
        next(m_keys.has_value());
    });
}

void PaymentSettler::verify(const PendingPayment &payment, bool inRound)
{
    qCInfo(lcApp).noquote() << tag(payment.reference) << "verification sent";
    const std::optional<QString> secret = m_keys ? m_keys->secretKey : std::nullopt;
    LahzaGateway::verify(AppConfig::current().gatewayBase, payment.reference, secret, this,
        [this, payment, inRound](const HttpResult &result) {
            const HttpResponse *response = std::get_if<HttpResponse>(&result);
            // "No such transaction" is an answer too: it was never paid.
            if (const auto *failure = std::get_if<HttpFailure>(&result); failure && noSuchTransaction(*failure))
                return verified(payment, inRound, Verdict::NotPaid, {});
            if (!response)
                return verified(payment, inRound, Verdict::Unknown, {});
            auto read = response->read<LahzaVerifyResponse>();
            const auto *answer = std::get_if<LahzaVerifyResponse>(&read);
            if (!answer || answer->status != true || !answer->data || !answer->data->status)
                return verified(payment, inRound, Verdict::Unknown, {});
            const QString status = *answer->data->status;
            if (status == QLatin1String("success"))
                return verified(payment, inRound, Verdict::Paid, response->body);
            if (!isUnpaidStatus(status))
                return verified(payment, inRound, Verdict::Unknown, {});
            verified(payment, inRound,
                status == QLatin1String("abandoned") && pageOpen(payment.reference) ? Verdict::StillOpen
                                                                                    : Verdict::NotPaid,
                {});
        });
}

void PaymentSettler::verified(const PendingPayment &payment, bool inRound, Verdict verdict, const QByteArray &details)
{
    // Only a check of this round's own acts on the record and moves the round on.
    const std::optional<PendingPayment> kept = inRound ? m_store->find(payment.reference) : std::nullopt;
    const bool onRecord = kept.has_value();
    const bool shown = shownToUser(payment.reference);
    if (shown) {
        // The outcome's notice shows in the main window: bring it forward
        // (the payment window stays open behind it).
        if (m_mainWindow) {
            m_mainWindow->raise();
            m_mainWindow->requestActivate();
        }
    }
    m_watched.remove(payment.reference);
    switch (verdict) {
    case Verdict::Paid:
        if (!onRecord) {
            qCInfo(lcApp).noquote() << tag(payment.reference) << "paid and recorded already";
            break;
        }
        return record(*kept, details, shown);
    case Verdict::NotPaid:
        if (shown) {
            WebViewFactory::clearAll();
            Snacks::error(kDeclined);
        }
        if (onRecord && kept->state == PendingPayment::State::Started)
            forget(payment, QStringLiteral("the gateway says it was not paid"));
        else if (onRecord) // known paid: a changed key or address must not erase that
            qCWarning(lcApp).noquote() << tag(payment.reference) << "paid before, and now unknown to the gateway; kept";
        break;
    case Verdict::StillOpen:
        qCInfo(lcApp).noquote() << tag(payment.reference) << "not paid yet; its page is still open";
        break;
    case Verdict::Unknown:
        qCWarning(lcApp).noquote() << tag(payment.reference) << "verification brought no usable answer";
        if (shown)
            Snacks::error(kNotVerified);
        if (onRecord)
            m_retryLater = true;
        break;
    }
    if (inRound)
        settleNext();
}

void PaymentSettler::record(PendingPayment payment, const QByteArray &details, bool shown)
{
    if (payment.state == PendingPayment::State::Started) {
        payment.state = PendingPayment::State::Paid;
        m_store->put(payment);
    }
    std::shared_ptr<LoadingOverlay> overlay;
    if (shown)
        overlay = LoadingOverlay::show();
    const FormFields fields {
        {QStringLiteral("plan_id"), FormValue(payment.planId)},
        {QStringLiteral("code"), QString()},
        {QStringLiteral("payment_details"), JsonText::write(details).value_or(QString())},
        {QStringLiteral("type"), payment.method},
    };
    diag(QStringLiteral("payBody=> "), QStringLiteral("plan_id: %1, type: %2").arg(payment.planId).arg(payment.method));
    qCInfo(lcApp).noquote() << tag(payment.reference) << "paid; recording it with the service";
    ApiService().post(QStringLiteral("users/auth/pay"), fields, this, [=, this](const HttpResult &result) {
        if (overlay)
            overlay->close();
        const auto *answer = std::get_if<HttpResponse>(&result);
        const std::optional<CouponResponse> response
            = answer && isServiceVerdict(answer->status) ? readAnswer<CouponResponse>(result, "pay") : std::nullopt;
        if (!response) {
            // Sent, but no verdict came back (no answer, a 5xx, a time-out):
            // the service may or may not have it. Never reported as a
            // success, never as a refusal; the next round asks again.
            qCWarning(lcApp).noquote() << tag(payment.reference) << "recording brought no usable answer"
                                       << (answer ? QStringLiteral("(status %1)").arg(answer->status) : QString());
            if (shown)
                Snacks::success(kTakenNotRecorded);
            if (const auto *failure = std::get_if<HttpFailure>(&result); failure && failure->outOfReach())
                noteServiceOutOfReach();
            m_retryLater = true;
            return settleNext();
        }
        if (Connectivity *connectivity = m_connectivity.data())
            connectivity->reachable();
        if (response->success == true)
            return recorded(payment);
        recordRefused(payment, response->message.value_or(QString()), shown);
    });
}

void PaymentSettler::recordRefused(PendingPayment payment, const QString &message, bool shown)
{
    // An earlier try may have been recorded with its answer lost: the service
    // then refuses the used transaction. The account tells where it can: one
    // that was not active and now is, or a renewal dated from this payment on.
    ApiService().get(QStringLiteral("users/auth/profile"), this, [=, this](const HttpResult &result) mutable {
        const auto *answer = std::get_if<HttpResponse>(&result);
        const std::optional<ProfileResponse> profile
            = answer && answer->status == 200 ? readAnswer<ProfileResponse>(result, "profile") : std::nullopt;
        const User *user = profile && profile->data ? &*profile->data : nullptr;
        if (user && user->isActive() && !payment.accountWasActive)
            return recorded(payment);
        if (user && user->isActive() && message == kAlreadyUsed && !subscribedBefore(*user, payment.createdAt))
            return recorded(payment);
        if (!profile || profile->success != true) {
            // Not a refusal of this payment (the session may have ended): asked again later.
            if (shown)
                Snacks::success(kTakenNotRecorded);
            m_retryLater = true;
            return settleNext();
        }
        qCWarning(lcApp).noquote() << tag(payment.reference) << "paid, and the service refused to record it";
        const QString refusal = message.isEmpty() ? QStringLiteral("تعذر إتمام الاشتراك") : message;
        const bool changedState = payment.state != PendingPayment::State::Refused || payment.refusal != refusal;
        payment.state = PendingPayment::State::Refused;
        payment.refusal = refusal;
        if (changedState)
            m_store->put(payment);
        if (shown || changedState)
            Snacks::error(payment.refusal);
        settleNext();
    });
}

void PaymentSettler::recorded(const PendingPayment &payment)
{
    qCInfo(lcApp).noquote() << tag(payment.reference) << "recorded by the service";
    ++m_recorded;
    m_store->remove(payment.reference);
    WebViewFactory::clearAll();
    subscribed();
    if (Notices *notices = Notices::instance())
        notices->showToast(QStringLiteral("تم الدفع بنجاح"), QColor(0xFF4CAF50));
    settleNext();
}

void PaymentSettler::subscribed()
{
    noteAccountActive(true);
    emit subscriptionRecorded();
    Snacks::success(QStringLiteral("تم الاشتراك بنجاح"));
    if (Navigator *navigator = Navigator::instance())
        navigator->replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
}

void PaymentSettler::forget(const PendingPayment &payment, const QString &why)
{
    qCInfo(lcApp).noquote() << tag(payment.reference) << "forgotten:" << why;
    m_store->remove(payment.reference);
}
