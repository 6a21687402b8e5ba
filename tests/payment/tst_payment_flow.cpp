// The three payment methods against the stand-in service, in the real client
// window: the card through the gateway's page in a payment window, the coupon
// sheet and the TeleLink order dialog.
#include "payment_client.h"
#include "test_probe.h"

#include "controllers/payment_controller.h"
#include "services/api/api_service.h"
#include "services/session/local_storage.h"
#include "widgets/webview/web_view_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "web_view_script.h"

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace PaymentRoad;

namespace {

const QString kDeclined = QStringLiteral("عملية الدفع غير مقبولة، برجاء تحقق من البيانات المدخلة");

} // namespace

class TestPaymentFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;

    std::unique_ptr<ClientWindow> openClient(QTemporaryDir &dir)
    {
        auto client = std::make_unique<ClientWindow>(standin->clientConfig(dir.path()));
        client->window->resize(1100, 760);
        return client;
    }

    PaymentController *controller(ClientWindow &client)
    {
        return client.app->context->registry().find<PaymentController>();
    }

    // "التالي " with the card chosen: the payment window once its page has loaded.
    WebViewWindow *openPaymentWindow(ClientWindow &client)
    {
        const QList<WebViewWindow *> before = client.engine->findChildren<WebViewWindow *>();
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

    void pay(WebViewWindow *window, const QString &card)
    {
        evaluate(window,
            QStringLiteral("document.querySelector('input[name=card_number]').value = '%1';"
                           "document.getElementById('pay').submit(); true")
                .arg(card));
    }

    QJsonObject lastTransaction() const
    {
        const QJsonArray list
            = QJsonDocument::fromJson(fetch(QUrl(standin->setting("RUVO_GATEWAY_BASE") + "/dev/transactions"))).array();
        return list.isEmpty() ? QJsonObject() : list.last().toObject();
    }

    std::optional<qint64> profileActive()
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

private slots:
    void initTestCase()
    {
        standin = std::make_unique<StandinProcess>(QString(), QStringList {QStringLiteral("--faults")});
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    void init() { QVERIFY(standin->postJson("/dev/faults", QJsonObject {{"clear", true}})); }

    void screenStartsOnTheCardEachVisit()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "20"));
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("visa"));
        QVERIFY(TestProbe::hasKeyPair(*controller(*client)));
        QVERIFY(client->item("method_visa")->property("checked").toBool());
        for (const QString &text :
            {"اختار طريقة الدفع", "فيزا - ماستر كارد", "كوبون", "الدفع من خلال TeleLink", "التالي "})
            QVERIFY2(client->showsText(text), qPrintable(text));

        client->click(client->item("method_coupon"));
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("coupon"));
        controller(*client)->setCouponText("typed before");
        client->navigator().back();
        QVERIFY(client->waitForScreen("PlansScreen"));
        QTest::qWait(100);
        client->click(planCard(*client, "20"));
        QVERIFY(client->waitForScreen("PaymentMethodScreen"));
        QTRY_VERIFY(!client->notices().loadingVisible());
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("visa"));
        QCOMPARE(controller(*client)->couponText(), QString());
        QVERIFY(client->item("method_visa")->property("checked").toBool());
    }

    void declinedCardIsNotRecorded()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "inactive@example.com"));
        WebViewWindow *window = openPaymentWindow(*client);
        QVERIFY(window);
        const QString gateway = standin->setting("RUVO_GATEWAY_BASE");
        QVERIFY(evaluate(window, "location.href").toString().startsWith(gateway + "/pay/"));
        const QString reference = lastTransaction().value("reference").toString();
        const int paysBefore = standin->requestCount("/api/users/auth/pay");

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] " + kDeclined));
        QVERIFY(evaluate(window, "localStorage.setItem('card-form', 'kept'); true").toBool());
        pay(window, "4000 0000 0000 0002");
        QTRY_COMPARE_WITH_TIMEOUT(client->notices().snackMessage(), kDeclined, 15000);
        // The browsing data is cleared: the page's stored data too.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(window, "localStorage.getItem('card-form') === null").toBool(), 10000);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QCOMPARE(lastTransaction().value("status").toString(), QStringLiteral("failed"));
        QCOMPARE(lastTransaction().value("used").toBool(), false);
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), paysBefore);
        QCOMPARE(standin->requestCount("/transaction/verify/" + reference), 1);

        // An address that only begins with the closing address starts nothing.
        QSignalSpy loaded(window, &WebViewWindow::loadFinished);
        evaluate(window, QStringLiteral("location.href = '%1/close?again=1'; true").arg(gateway));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(evaluate(window, "location.href").toString(), gateway + "/close?again=1");
        QTest::qWait(500);
        QCOMPARE(standin->requestCount("/transaction/verify/" + reference), 1);
        QCOMPARE(profileActive(), std::optional<qint64>(0));

        // Each load of the closing address verifies once: going there again,
        // and reloading it without any change of address.
        client->notices().closeSnack();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] " + kDeclined));
        const qsizetype loadsBefore = loaded.size();
        evaluate(window, QStringLiteral("location.href = '%1/close'; true").arg(gateway));
        QTRY_COMPARE_WITH_TIMEOUT(standin->requestCount("/transaction/verify/" + reference), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > loadsBefore, 10000);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] " + kDeclined));
        evaluate(window, QStringLiteral("location.reload(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(standin->requestCount("/transaction/verify/" + reference), 3, 10000);
        QTest::qWait(500);
        QCOMPARE(standin->requestCount("/transaction/verify/" + reference), 3);
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), paysBefore);
        window->close();
    }

    void goodCardSubscribesAndLeadsHome()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "inactive@example.com"));
        QCOMPARE(profileActive(), std::optional<qint64>(0));
        QElapsedTimer clock;
        clock.start();
        WebViewWindow *window = openPaymentWindow(*client);
        qInfo("payment page loaded %lld ms after \"التالي \"", clock.elapsed());
        QVERIFY(window);
        QCOMPARE(window->window()->size(), QSize(1100, 760));
        QVERIFY(QTest::qWaitForWindowActive(window->window())); // opens active, over the main window

        // The gateway received the price in hundredths and the metadata.
        const QJsonObject sent = lastTransaction();
        QCOMPARE(sent.value("amount").toInteger(), 15000);
        QCOMPARE(sent.value("email").toString(), QStringLiteral("inactive@example.com"));
        const QJsonObject metadata = sent.value("metadata").toObject();
        QCOMPARE(metadata.value("user_id").toString(), client->store().getString(SessionStore::idKey).value_or("?"));
        QCOMPARE(metadata.value("plan_id").toString(), QString::number(controller(*client)->planId()));

        clock.restart();
        pay(window, "4242 4242 4242 4242");
        QTRY_VERIFY_WITH_TIMEOUT(client->navigator().topRoute() == "/HomeScreen", 15000);
        qInfo("home screen %lld ms after the card was submitted", clock.elapsed());
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->notices().toastText(), QStringLiteral("تم الدفع بنجاح"));
        QCOMPARE(client->notices().toastColor(), QColor(0xFF4CAF50));
        // Once the outcome is known the main window comes forward, so its notices are seen.
        QTRY_VERIFY(client->window->isActive());
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
        QVERIFY(!client->notices().loadingVisible());
        QCOMPARE(lastTransaction().value("used").toBool(), true);
        QCOMPARE(profileActive(), std::optional<qint64>(1));
        if (window)
            window->close();
    }

    void windowClosedEarlyOrVerificationProblems()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "60"));
        const int pays = standin->requestCount("/api/users/auth/pay");

        // Closed before paying: nothing verified or shown; "التالي " opens a new transaction.
        WebViewWindow *first = openPaymentWindow(*client);
        QVERIFY(first);
        const QString firstReference = lastTransaction().value("reference").toString();
        QSignalSpy closed(first, &WebViewWindow::closed);
        first->close();
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!client->notices().snackPresent());
        WebViewWindow *second = openPaymentWindow(*client);
        QVERIFY(second);
        const QString reference = lastTransaction().value("reference").toString();
        QVERIFY(reference != firstReference);
        QCOMPARE(standin->requestCount("/transaction/verify/" + firstReference), 0);

        // The verification brings no usable answer: the user is told, nothing is recorded.
        QVERIFY(standin->postJson("/dev/faults",
            QJsonObject {
                {"path", "/transaction/verify/" + reference}, {"count", 1}, {"status", 500}, {"body", "down"}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("verification brought no usable answer"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] تعذر التحقق من عملية الدفع"));
        pay(second, "4242 4242 4242 4242");
        QTRY_VERIFY_WITH_TIMEOUT(client->notices().snackMessage().startsWith("تعذر التحقق من عملية الدفع"), 15000);
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), pays);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        second->close();
        client->notices().closeSnack();
        QTRY_VERIFY(!client->notices().snackPresent());

        // Paid, but the service refuses the subscription: its message, and still the payment toast.
        WebViewWindow *third = openPaymentWindow(*client);
        QVERIFY(third);
        QVERIFY(standin->postJson("/dev/faults",
            QJsonObject {{"path", "/api/users/auth/pay"}, {"count", 1}, {"status", 200},
                {"body", QJsonObject {{"success", false}, {"message", "الاشتراك مرفوض"}}}}));
        QTest::ignoreMessage(QtCriticalMsg, "[Error] الاشتراك مرفوض");
        pay(third, "4242 4242 4242 4242");
        QTRY_COMPARE_WITH_TIMEOUT(client->notices().snackMessage(), QStringLiteral("الاشتراك مرفوض"), 15000);
        QTRY_COMPARE(client->notices().toastText(), QStringLiteral("تم الدفع بنجاح"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QVERIFY(!client->notices().loadingVisible());
        third->close();
    }

    void refusedInitialisationSignsOut()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com"));
        QVERIFY(standin->postJson("/dev/faults",
            QJsonObject {{"path", "/transaction/initialize"}, {"count", 1}, {"status", 401},
                {"body", QJsonObject {{"status", false}, {"message", "Invalid key"}}}}));
        const int windows = int(client->engine->findChildren<WebViewWindow *>().size());
        client->clickButton("nextButton");
        QTRY_COMPARE(client->notices().toastText(), QStringLiteral("Token expired, plz try again"));
        QVERIFY(client->waitForScreen("EmailSignInScreen"));
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->store().pendingWrites(), 0);
        QVERIFY(!client->store().isLoggedIn());
        QVERIFY(!client->store().getBool(SessionStore::isLoginKey));
        QCOMPARE(client->store().getString(SessionStore::emailKey), std::nullopt);
        QCOMPARE(client->engine->findChildren<WebViewWindow *>().size(), windows);
    }

    void coupon()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "60"));
        client->click(client->item("method_coupon"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        QTRY_VERIFY(client->item("applyCouponButton"));
        QTest::qWait(300); // the sheet rises
        QVERIFY(client->app->context->registry().isRegistered<CheckCouponsController>());

        // Blank, or blanks only: a toast, the sheet stays, nothing is sent.
        const int pays = standin->requestCount("/api/users/auth/pay");
        client->clickButton("applyCouponButton");
        QCOMPARE(client->notices().toastText(), QStringLiteral("Enter coupon first!"));
        client->type("couponField", "   ");
        client->clickButton("applyCouponButton");
        QVERIFY(client->item("couponField"));
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), pays);

        // A spent coupon: the service's message, the text kept for the next opening.
        client->item("couponField")->setProperty("text", QString());
        client->type("couponField", "RUVO-SPENT");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] "));
        client->clickButton("applyCouponButton");
        QTRY_VERIFY(!client->item("couponField"));
        QTRY_VERIFY(client->notices().snackPresent());
        QVERIFY(!client->notices().snackMessage().isEmpty());
        QTRY_VERIFY(!client->notices().loadingVisible());
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("coupon"));
        QVERIFY(!client->app->context->registry().isRegistered<CheckCouponsController>());
        client->notices().closeSnack(); // it lies over the button
        QTRY_VERIFY(!client->notices().snackPresent());
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        QCOMPARE(client->item("couponField")->property("text").toString(), QStringLiteral("RUVO-SPENT"));

        // Dragged down, the sheet closes without sending; the text is still there next time.
        QTest::qWait(300);
        QQuickItem *field = client->item("couponField");
        QPoint at = field->mapToScene(QPointF(field->width() / 2, -20)).toPoint();
        QTest::mousePress(client->window, Qt::LeftButton, {}, at);
        for (int step = 0; step < 10; ++step) {
            at += QPoint(0, 15);
            QTest::mouseMove(client->window, at, 10);
        }
        QTest::mouseRelease(client->window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!client->item("couponField"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        QCOMPARE(client->item("couponField")->property("text").toString(), QStringLiteral("RUVO-SPENT"));

        // The demo coupon: subscribed, home as the only screen.
        client->item("couponField")->setProperty("text", QString());
        client->type("couponField", "RUVO-DEMO-2026");
        client->clickButton("applyCouponButton");
        QTRY_VERIFY_WITH_TIMEOUT(client->navigator().topRoute() == "/HomeScreen", 10000);
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
        QVERIFY(!client->notices().loadingVisible());
    }

    void teleLink()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "20"));
        client->click(client->item("method_telelink"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("teleLinkCloseButton"));
        const QJsonArray orders = QJsonDocument::fromJson(fetch(standin->serviceUrl("/dev/orders"))).array();
        const QString order = QString::number(orders.last().toObject().value("id").toInteger());
        QCOMPARE(client->item("orderNumber")->property("text").toString(), order);
        QVERIFY(client->showsText("TeleLink Pay"));
        QVERIFY(client->showsText("  يمكنك الذهاب لآقرب مكان والدفع من خلال TeleLink "));
        QVERIFY(client->showsText("رقم الطلب الخاص بك هو " + order));
        QVERIFY(!client->notices().loadingVisible());
        // The dialog keeps the focus (on "تم") once the loading overlay has gone.
        QTest::qWait(300);
        QCOMPARE(client->window->activeFocusItem(), client->item("teleLinkDoneButton"));

        // The close button: back on the payment screen, TeleLink still chosen.
        client->clickButton("teleLinkCloseButton");
        QTRY_VERIFY(!client->item("teleLinkCloseButton"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QVERIFY(client->item("method_telelink")->property("checked").toBool());

        // Again: a new order; "تم" leads home, alone on the stack.
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("teleLinkDoneButton"));
        QTRY_VERIFY(client->item("orderNumber")->property("text").toString() != order);
        QTest::qWait(300);
        client->clickButton("teleLinkDoneButton");
        QVERIFY(client->waitForScreen("HomeScreen"));
        QCOMPARE(client->navigator().depth(), 1);
    }
};

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestPaymentFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_flow.moc"
