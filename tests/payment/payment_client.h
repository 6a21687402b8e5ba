#pragma once

// Drives the client against the stand-in up to the payment method screen.
#include "client_window.h"
#include "models/plan_card.h"
#include "standin_process.h"
#include "web_view_script.h"

#include "services/api/api_service.h"
#include "webview/web_view_window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace PaymentRoad {

inline QByteArray fetch(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

inline QString latestCode(const StandinProcess &standin, const QString &email)
{
    const QJsonArray mails
        = QJsonDocument::fromJson(fetch(standin.serviceUrl(QStringLiteral("/dev/outbox?email=") + email))).array();
    return mails.isEmpty() ? QString() : mails.last().toObject().value("code").toString();
}

// The plan card whose price reads price.
inline QQuickItem *planCard(ClientWindow &client, const QString &price)
{
    return findItem(client.topScreen(), [&price](QQuickItem *i) {
        return QByteArray(i->metaObject()->className()).startsWith("PlanItemWidget")
            && i->property("plan").value<PlanCard>().price == price && i->isVisible();
    });
}

// The same card once it has faded in, where a user clicks it.
inline QQuickItem *shownPlanCard(ClientWindow &client, const QString &price)
{
    QQuickItem *card = planCard(client, price);
    return card && qFuzzyCompare(card->opacity(), 1.0) ? card : nullptr;
}

// Signs in with the mailed code and opens the payment screen for the plan of
// that price; true once the screen's key request has been answered.
inline bool openPaymentScreen(ClientWindow &client, const StandinProcess &standin, const QString &email,
    const QString &price = QStringLiteral("150"))
{
    if (!client.waitForScreen("EmailSignInScreen", 8000))
        return false;
    client.type("emailField", email);
    client.clickButton("signInButton");
    if (!client.waitForScreen("EmailCodeScreen"))
        return false;
    client.click(client.item("codeField"));
    client.typeText(latestCode(standin, email));
    if (!QTest::qWaitFor(
            [&] {
                return client.navigator().topRoute() == "/PlansScreen"
                    || client.navigator().topRoute() == "/HomeScreen";
            },
            10000))
        return false;
    if (client.navigator().topRoute() == "/HomeScreen")
        client.navigator().push("PlansScreen", {}, Navigator::FreshControllers);
    if (!client.waitForScreen("PlansScreen") || !QTest::qWaitFor([&] { return shownPlanCard(client, price); }, 10000))
        return false;
    client.click(planCard(client, price));
    return client.waitForScreen("PaymentMethodScreen")
        && QTest::qWaitFor([&] { return !client.notices().loadingVisible(); }, 10000);
}

// The plans screen of a session that starts signed in (and not active): the
// payment screen of the plan of that price, its key request answered.
inline bool openPaymentScreenSignedIn(ClientWindow &client, const QString &price)
{
    if (!client.waitForScreen("PlansScreen", 15000)
        || !QTest::qWaitFor([&] { return shownPlanCard(client, price); }, 10000))
        return false;
    client.click(planCard(client, price));
    return client.waitForScreen("PaymentMethodScreen")
        && QTest::qWaitFor([&] { return !client.notices().loadingVisible(); }, 10000);
}

// The coupon sheet has risen: it gives its field the focus once it is open.
inline bool waitForCouponSheet(ClientWindow &client)
{
    return QTest::qWaitFor(
        [&] {
            QQuickItem *field = client.item("couponField");
            QQuickItem *focused = client.window->activeFocusItem();
            return field && focused && (focused == field || field->isAncestorOf(focused));
        },
        10000);
}

// "التالي " with the card chosen: the new payment window once its page has loaded.
inline WebViewWindow *openPaymentWindow(ClientWindow &client)
{
    // Guarded: a new window may take the address of one deleted meanwhile.
    QList<QPointer<WebViewWindow>> before;
    for (WebViewWindow *w : client.engine->findChildren<WebViewWindow *>())
        before.append(w);
    WebViewWindow *window = nullptr;
    client.clickButton("nextButton");
    const bool opened = QTest::qWaitFor(
        [&] {
            for (WebViewWindow *w : client.engine->findChildren<WebViewWindow *>()) {
                if (!before.contains(w))
                    window = w;
            }
            return window != nullptr;
        },
        10000);
    if (!opened)
        return nullptr;
    QSignalSpy loaded(window, &WebViewWindow::loadFinished);
    if (!loaded.wait(20000))
        return nullptr;
    return window;
}

// Fills the gateway's test page with the card number and submits it.
inline void pay(WebViewWindow *window, const QString &card)
{
    evaluate(window,
        QStringLiteral("document.querySelector('input[name=card_number]').value = '%1';"
                       "document.getElementById('pay').submit(); true")
            .arg(card));
}

inline QJsonArray transactions(const StandinProcess &standin)
{
    return QJsonDocument::fromJson(fetch(QUrl(standin.setting("RUVO_GATEWAY_BASE") + "/dev/transactions"))).array();
}

inline QJsonObject lastTransaction(const StandinProcess &standin)
{
    const QJsonArray list = transactions(standin);
    return list.isEmpty() ? QJsonObject() : list.last().toObject();
}

// Money the gateway took from this address: paid transactions, and how many of them the service used.
struct Charges
{
    int paid = 0;
    int used = 0;
};
inline Charges charges(const StandinProcess &standin, const QString &email)
{
    Charges c;
    for (const QJsonValue &t : transactions(standin)) {
        const QJsonObject o = t.toObject();
        if (o.value("email").toString() == email && o.value("status").toString() == QLatin1String("success")) {
            ++c.paid;
            c.used += o.value("used").toBool() ? 1 : 0;
        }
    }
    return c;
}

// The signed-in account's "active", as the service says it now.
inline std::optional<qint64> profileActive()
{
    std::optional<qint64> active;
    bool done = false;
    ApiService().get(QStringLiteral("users/auth/profile"), nullptr, [&](const HttpResult &result) {
        if (const auto *response = std::get_if<HttpResponse>(&result)) {
            const QJsonObject user = QJsonDocument::fromJson(response->body).object().value("data").toObject();
            const QJsonValue value
                = user.contains("user") ? user.value("user").toObject().value("active") : user.value("active");
            if (value.isDouble())
                active = value.toInteger();
        }
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10000);
    return active;
}

} // namespace PaymentRoad
