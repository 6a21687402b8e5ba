#pragma once

// Drives the client against the stand-in up to the payment method screen.
#include "client_window.h"
#include "models/plan_card.h"
#include "standin_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
    if (!client.waitForScreen("PlansScreen") || !QTest::qWaitFor([&] { return planCard(client, price); }, 10000))
        return false;
    QTest::qWait(200);
    client.click(planCard(client, price));
    return client.waitForScreen("PaymentMethodScreen")
        && QTest::qWaitFor([&] { return !client.notices().loadingVisible(); }, 10000);
}

} // namespace PaymentRoad
