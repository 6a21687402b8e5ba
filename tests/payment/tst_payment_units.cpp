// The payment requests against a loopback server: the written-out verification
// answer, the gateway initialisation (body, key, log), the closing address, the
// subscription request and its outcomes, and the key request.
#include "log_capture.h"
#include "loopback_server.h"
#include "test_probe.h"
#include "test_support.h"
#include "wait_for.h"

#include "controllers/payment_controller.h"
#include "security/url_policy.h"
#include "services/gateway/lahza_gateway.h"
#include "services/http/http_client.h"
#include "services/session/local_storage.h"
#include "text/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {
// The secret key that the settings answer hands out. The tests check that it reaches the
// initialisation's Authorization header and never appears in the captured log.
const char kSecret[] = "sk_test_9f8e7d6c5b4a";
// The answer served at /api/admins/settings by default. Its success flag is true and it carries
// both keys, so the key request made by makeScreen leaves the screen with a key pair, which
// TestProbe::hasKeyPair checks.
const char kKeys[] = R"({"success":true,"data":{"public_key":"pk_test_1","secret_key":"sk_test_9f8e7d6c5b4a"}})";
} // namespace

// Each test slot gets a new TestApp and LoopbackServer from init, and cleanup destroys both
// afterwards. Routes, notices, navigation and recorded requests therefore never carry over from
// one test to the next.
class TestPaymentUnits : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> app;
    // init points both the API base and the gateway base at this server, so every request the app
    // makes lands here. received() lists those requests in arrival order, and last() is the newest
    // one.
    std::unique_ptr<LoopbackServer> server;

    // A shortcut to the app context's notices. Tests read the loading overlay, the toast and the
    // snack through it.
    Notices &notices() { return app->context->notices(); }

    // A payment screen controller for a plan, its key request answered.
    std::unique_ptr<PaymentController> makeScreen(std::optional<qint64> id, std::optional<qint64> price)
    {
        // onInit starts the key request, which shows up as the first entry in server->received().
        // The wait for the loading overlay to clear lets that answer be handled before the test
        // acts. The wait's result is ignored, so a failed key request still returns a screen for
        // the test to inspect.
        auto screen = std::make_unique<PaymentController>();
        Plan plan;
        // An empty id is sent as plan_id "0" (see subscriptionRequest), and an empty price becomes
        // amount 0.
        plan.id = id;
        plan.price = price;
        screen->setPlan(QVariant::fromValue(plan));
        screen->onInit();
        (void)QTest::qWaitFor([&] { return !notices().loadingVisible(); }, 5000);
        return screen;
    }

private slots:
    void init()
    {
        app = std::make_unique<TestApp>();
        server = std::make_unique<LoopbackServer>();
        AppConfig config = app->config;
        // API requests go to the server's /api/ path, for example /api/admins/settings.
        config.apiBaseUrl = server->url("/api/");
        config.gatewayBase = QUrl(server->url("/").toString().chopped(1));
        // The gateway base is read from the current config when a payment starts.
        // initialisationLostConnectionKeepsTheSession relies on this by changing it after
        // makeScreen.
        AppConfig::setCurrent(config);
        // The default key answer. A test that needs a different one must route it before calling
        // makeScreen.
        server->route("/api/admins/settings", LoopbackServer::Reply {200, kKeys});
        bool done = false;
        // The id is written only from the email write's callback, and QTRY_VERIFY waits for both
        // writes. The initialisation body can then carry the escaped email and user_id 42.
        LocalStorage::setValue(SessionStore::emailKey, "pupil+1@example.com",
            [&](bool) { LocalStorage::setValue(SessionStore::idKey, "42", [&](bool) { done = true; }); });
        QTRY_VERIFY(done);
    }

    void cleanup()
    {
        server.reset();
        app.reset();
    }

    // Each row pairs raw JSON with the text JsonText::write should produce. Keys and strings are
    // unquoted, escapes are resolved, items are joined with ", ", member order is kept, and
    // integers stay exact up to the qint64 maximum.
    void verificationAnswerIsWrittenOut_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("object") << QByteArray(R"({"a":1,"b":"x"})") << "{a: 1, b: x}";
        QTest::newRow("empty object and array") << QByteArray(R"({"o":{},"l":[]})") << "{o: {}, l: []}";
        QTest::newRow("array") << QByteArray(R"([1,"two",[3]])") << "[1, two, [3]]";
        // The escaped quote and backslash come out as a plain " and \. Non-ASCII text passes
        // through unchanged.
        QTest::newRow("text bare, no escapes")
            << QByteArray("{\"t\":\"say \\\"hi\\\", a\\\\b: ok\",\"ar\":\"تم الدفع\"}")
            << "{t: say \"hi\", a\\b: ok, ar: تم الدفع}";
        QTest::newRow("integers") << QByteArray(R"([0,-7,15000,9223372036854775807])")
                                  << "[0, -7, 15000, 9223372036854775807]";
        // Fractions always keep a decimal point and are never written in exponent form: 5e0
        // becomes 5.0, 1e-7 becomes 0.0000001, and 1.5e3 becomes 1500.0.
        QTest::newRow("fractions") << QByteArray(R"([1.5,5.0,5e0,0.1,-2.25,1e-7,1.5e3])")
                                   << "[1.5, 5.0, 5.0, 0.1, -2.25, 0.0000001, 1500.0]";
        QTest::newRow("true false null") << QByteArray(R"({"y":true,"n":false,"z":null})")
                                         << "{y: true, n: false, z: null}";
        QTest::newRow("member order kept")
            << QByteArray(R"({"z":1,"a":2,"m":{"y":3,"b":4}})") << "{z: 1, a: 2, m: {y: 3, b: 4}}";
        // A full verification answer. The string metadata values "42" and "3" print bare, the same
        // as numbers.
        QTest::newRow("gateway answer")
            << QByteArray(
                   R"({"status":true,"message":"Verification successful","data":{"id":7,"reference":"T1a2b",)"
                   R"("status":"success","amount":15000,"paid_at":null,"metadata":{"user_id":"42","plan_id":"3"}}})")
            << "{status: true, message: Verification successful, data: {id: 7, reference: T1a2b, status: success, "
               "amount: 15000, paid_at: null, metadata: {user_id: 42, plan_id: 3}}}";
    }
    void verificationAnswerIsWrittenOut()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        // write returns an optional. Comparing against an engaged optional checks both that
        // parsing succeeded and that the text matches.
        QCOMPARE(JsonText::write(json), std::optional<QString>(text));
    }

    void notJsonIsNotWritten()
    {
        // Input that is not JSON, and empty input, give nullopt rather than empty text.
        QCOMPARE(JsonText::write("<html>"), std::nullopt);
        QCOMPARE(JsonText::write(""), std::nullopt);
    }

    // %1 stands for the gateway base. Only the base followed by exactly "/close" counts as
    // closing. A query, a fragment, a trailing slash, a longer path, another path or another host
    // is each refused.
    void closingAddressIsExact_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("closing");
        QTest::newRow("exact") << "%1/close" << true;
        QTest::newRow("query") << "%1/close?reference=T1" << false;
        QTest::newRow("fragment") << "%1/close#done" << false;
        QTest::newRow("trailing slash") << "%1/close/" << false;
        QTest::newRow("longer path") << "%1/closed" << false;
        QTest::newRow("payment page") << "%1/pay/T1" << false;
        QTest::newRow("other origin") << "http://127.0.0.2:1/close" << false;
    }
    void closingAddressIsExact()
    {
        QFETCH(QString, address);
        QFETCH(bool, closing);
        const QUrl base = AppConfig::current().gatewayBase;
        // Rows without %1, such as the other-origin address, are used exactly as written.
        if (address.contains("%1"))
            address = address.arg(base.toString());
        QCOMPARE(LahzaGateway::isClosingAddress(base, address), closing);
        // A base written with a trailing slash means the same origin.
        QCOMPARE(LahzaGateway::isClosingAddress(QUrl(base.toString() + "/"), address), closing);
    }

    // The amount is the price times 100: 150 becomes 15000. A plan with no price sends 0.
    void initialisationSendsPriceTimes100AndMetadata_data()
    {
        QTest::addColumn<std::optional<qint64>>("price");
        QTest::addColumn<QByteArray>("amount");
        QTest::newRow("150") << std::optional<qint64>(150) << QByteArray("15000");
        QTest::newRow("no price") << std::optional<qint64>() << QByteArray("0");
    }
    void initialisationSendsPriceTimes100AndMetadata()
    {
        QFETCH(std::optional<qint64>, price);
        QFETCH(QByteArray, amount);
        // "status" false: nothing further happens, no notice, no window, still signed in.
        server->route("/transaction/initialize", LoopbackServer::Reply {200, R"({"status":false,"message":"no"})"});
        LogCapture log; // the settings answer and the initialisation, both logged
        // Plan id 3 becomes metadata plan_id 3 in the body.
        auto screen = makeScreen(3, price);
        QVERIFY(TestProbe::hasKeyPair(*screen));
        // Counts finished replies on the shared network manager. The settings reply finished
        // inside makeScreen, before this spy existed, so a count of 1 means the initialisation
        // reply.
        QSignalSpy answered(HttpClient::network(), &QNetworkAccessManager::finished);
        screen->startCardPayment(nullptr);
        // Two requests in all: the key request and the initialisation.
        QTRY_COMPARE(server->received().size(), 2);
        // The answer has come and been handled (its callback runs in the same turn).
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
        const auto &sent = server->last();
        QCOMPARE(sent.path, QStringLiteral("/transaction/initialize"));
        // The body is form-encoded, so "+" becomes %2B, "@" becomes %40, and the metadata brackets
        // become %5B and %5D. user_id 42 comes from the session written in init.
        QCOMPARE(sent.body,
            "email=pupil%2B1%40example.com&amount=" + amount + "&metadata%5Buser_id%5D=42&metadata%5Bplan_id%5D=3");
        // The bearer token is the secret key from the settings answer.
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ") + kSecret);
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QVERIFY(sent.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        const QString written = log.text();
        // The log names both request paths but carries neither gateway key.
        QVERIFY2(!written.contains(kSecret), qPrintable(written));
        QVERIFY(written.contains("/transaction/initialize"));
        QVERIFY(written.contains("admins/settings"));
        QVERIFY(!written.contains("pk_test_1")); // neither gateway key reaches the log
        // A false status shows no toast or snack and leaves the stored session in place.
        QVERIFY(!notices().toastVisible());
        QVERIFY(!notices().snackPresent());
        QVERIFY(LocalStorage::getString(SessionStore::emailKey).has_value());
    }

    // When the settings answer reports failure, the screen has no key pair and shows the service's
    // message. The initialisation still goes out, with the bearer written as "Bearer null".
    void withoutKeysTheBearerReadsNull()
    {
        server->route(
            "/api/admins/settings", LoopbackServer::Reply {200, R"({"success":false,"message":"لا توجد إعدادات"})"});
        server->route("/transaction/initialize", LoopbackServer::Reply {200, R"({"status":false})"});
        // ignoreMessage also fails the test if this exact critical line is never logged, so it
        // confirms the error is reported.
        QTest::ignoreMessage(QtCriticalMsg, "[Error] لا توجد إعدادات");
        auto screen = makeScreen(3, 20);
        QVERIFY(!TestProbe::hasKeyPair(*screen));
        QCOMPARE(notices().snackMessage(), QStringLiteral("لا توجد إعدادات"));
        screen->startCardPayment(nullptr);
        QTRY_COMPARE(server->received().size(), 2);
        QCOMPARE(server->last().header("Authorization"), QByteArray("Bearer null"));
    }

    // A 401 or 403 from the gateway signs the user out. A malformed 200 answer (status as text, no
    // reference, or not JSON) or a 500 shows a snack and keeps the session.
    void initialisationFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signsOut"); // only a refusal of the credentials ends the session
        QTest::addColumn<QString>("notice"); // the error notice when the session stays
        const QString notStarted = QStringLiteral("تعذر بدء عملية الدفع، يرجى المحاولة مرة أخرى");
        // The notice column is empty for these rows because signing out shows a toast instead of a
        // snack.
        QTest::newRow("refused key") << 401 << QByteArray(R"({"status":false,"message":"Invalid key"})") << true << "";
        QTest::newRow("forbidden") << 403 << QByteArray(R"({"status":false})") << true << "";
        QTest::newRow("status not boolean") << 200 << QByteArray(R"({"status":"true"})") << false << notStarted;
        QTest::newRow("no reference") << 200
                                      << QByteArray(R"({"status":true,"data":{"authorization_url":"http:\/\/x"}})")
                                      << false << notStarted;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << false << notStarted;
        QTest::newRow("server error") << 500 << QByteArray(R"({"status":false})") << false
                                      << QStringLiteral("الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا");
    }
    void initialisationFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signsOut);
        QFETCH(QString, notice);
        server->route("/transaction/initialize", LoopbackServer::Reply {status, body});
        auto screen = makeScreen(3, 150);
        // The route stack and the stored token and login flag are set after makeScreen. The
        // sign-out branch can then be seen to clear them, and the other branch to leave them
        // alone.
        app->context->navigator().replaceAll("PlansScreen");
        app->context->navigator().push("PaymentMethodScreen");
        LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("user-token"));
        LocalStorage::setValue(SessionStore::isLoginKey, true);
        // Every row logs this warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("card payment could not start"));
        // Only the rows that keep the session log their notice as a critical error.
        if (!signsOut)
            QTest::ignoreMessage(QtCriticalMsg, qPrintable("[Error] " + notice));
        screen->startCardPayment(nullptr);
        if (signsOut) {
            // Signing out shows this toast and replaces the whole stack with the sign-in screen.
            QTRY_COMPARE(notices().toastText(), QStringLiteral("Token expired, plz try again"));
            QCOMPARE(app->context->navigator().routes(), QStringList {"/EmailSignInScreen"});
            // Waits for queued store writes to finish before reading LocalStorage. Even the email
            // written in init is gone afterwards.
            QTRY_COMPARE(app->context->store().pendingWrites(), 0);
            QCOMPARE(LocalStorage::getString(SessionStore::emailKey), std::nullopt);
            QVERIFY(!LocalStorage::getBool(SessionStore::isLoginKey));
            return;
        }
        QTRY_COMPARE(notices().snackMessage(), notice);
        // Without a sign-out, the stack and the stored login are exactly as set above.
        QCOMPARE(app->context->navigator().routes(), (QStringList {"/PlansScreen", "/PaymentMethodScreen"}));
        QCOMPARE(LocalStorage::getString(SessionStore::tokenKey), QStringLiteral("user-token"));
        QVERIFY(LocalStorage::getBool(SessionStore::isLoginKey));
    }

    void initialisationLostConnectionKeepsTheSession()
    {
        // The original config is kept so it can be restored at the end.
        const AppConfig original = AppConfig::current();
        auto screen = makeScreen(3, 150);
        AppConfig config = original;
        // The gateway moves only after makeScreen, so the key request was already answered and
        // only the initialisation meets a refused connection.
        config.gatewayBase = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusedLoopbackPort()));
        AppConfig::setCurrent(config);
        LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("user-token"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("card payment could not start"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("تعذر الاتصال بالخادم"));
        screen->startCardPayment(nullptr);
        // The snack starts with the connection-error text. startsWith also allows anything after
        // it.
        QTRY_VERIFY(notices().snackMessage().startsWith(QStringLiteral("تعذر الاتصال بالخادم")));
        QCOMPARE(LocalStorage::getString(SessionStore::tokenKey), QStringLiteral("user-token"));
        AppConfig::setCurrent(original);
    }

    // A false status whose data is a string rather than an object is handled as a plain decline.
    // Nothing is shown, the route stays and the token stays.
    void gatewayDeclineWithOddDataDoesNothing()
    {
        server->route("/transaction/initialize", LoopbackServer::Reply {200, R"({"status":false,"data":"declined"})"});
        auto screen = makeScreen(3, 150);
        app->context->navigator().replaceAll("PlansScreen");
        LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("user-token"));
        QSignalSpy answered(HttpClient::network(), &QNetworkAccessManager::finished);
        screen->startCardPayment(nullptr);
        QTRY_VERIFY(!server->received().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000); // the decline has been handled
        QCOMPARE(notices().snackMessage(), QString());
        QCOMPARE(notices().toastText(), QString());
        QCOMPARE(app->context->navigator().routes(), QStringList {"/PlansScreen"});
        QCOMPARE(LocalStorage::getString(SessionStore::tokenKey), QStringLiteral("user-token"));
    }

    // A reference is kept on disk before the page opens and verified as one
    // path segment, whatever it holds.
    void referenceIsKeptAndVerifiedAsOneSegment()
    {
        bool signedIn = false;
        // The login flag must be stored before the payment starts, so the test waits for the
        // write's callback.
        LocalStorage::setValue(SessionStore::isLoginKey, true, [&](bool) { signedIn = true; });
        QTRY_VERIFY(signedIn);
        // The reference holds "../" steps, a query and a fragment.
        const QString hostile = QStringLiteral("../../api/users/auth/pay?x=1#y");
        // QJsonDocument builds the answer, so the reference and the page address are escaped
        // correctly. The page is on the gateway's origin, so the page check lets it through.
        server->route("/transaction/initialize",
            LoopbackServer::Reply {200,
                QJsonDocument(QJsonObject {{"status", true},
                                  {"data",
                                      QJsonObject {{"authorization_url", server->url("/pay/T1").toString()},
                                          {"reference", hostile}}}})
                    .toJson(QJsonDocument::Compact)});
        auto screen = makeScreen(3, 20);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("payment window could not be opened"));
        screen->startCardPayment(nullptr); // no engine: the window cannot open, the record is settled
        // Waits until at least one verification request has gone out.
        QTRY_VERIFY(std::any_of(server->received().begin(), server->received().end(),
            [](const auto &r) { return r.path.startsWith("/transaction/verify/"); }));
        // Every recorded path must be one of these three. The reference arrives as a single
        // segment after /transaction/verify/, which shows that its slashes, "?" and "#" were
        // percent-encoded, so the request reached no other path.
        for (const auto &r : server->received())
            QVERIFY2(r.path == "/api/admins/settings" || r.path == "/transaction/initialize"
                    || r.path == "/transaction/verify/" + hostile, // decoded by the server: one segment
                qPrintable(r.path));
        // The reference is looked up in the settler's store.
        QCOMPARE(app->context->settler().store().find(hostile).has_value(), true); // no answer yet: kept
    }

    // Only a page with the gateway base's scheme, host and port is allowed. Another port, another
    // host, user info, and file, data, javascript or custom schemes are all refused.
    void paymentPageOnlyOnTheGateway_data()
    {
        QTest::addColumn<QString>("page"); // %1: the gateway's origin
        QTest::addColumn<bool>("opens");
        QTest::newRow("the gateway's page") << "%1/pay/T1" << true;
        QTest::newRow("another port") << "http://127.0.0.1:1/pay/T1" << false;
        QTest::newRow("another host") << "http://evil.example/pay/T1" << false;
        QTest::newRow("https elsewhere") << "https://evil.example/pay" << false;
        QTest::newRow("user info") << "http://user@127.0.0.1/pay" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:text/html,<form>card</form>" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "ruvo-x://evil/arg" << false;
    }

    void paymentPageOnlyOnTheGateway()
    {
        QFETCH(QString, page);
        QFETCH(bool, opens);
        const QUrl base = AppConfig::current().gatewayBase;
        // StrictMode parsing is used, so the address is judged exactly as written.
        const QUrl address(page.arg(base.toString()), QUrl::StrictMode);
        QCOMPARE(UrlPolicy::check(UrlPolicy::Use::PaymentPage, address, base) == UrlPolicy::Verdict::Allow, opens);
        // Allowed rows stop after the policy check. Refused rows go on to check the refusal
        // through the whole payment flow.
        if (opens)
            return;
        // From the initialise answer: refused with a notice, nothing kept, nothing verified.
        bool signedIn = false;
        LocalStorage::setValue(SessionStore::isLoginKey, true, [&](bool) { signedIn = true; });
        QTRY_VERIFY(signedIn);
        server->route("/transaction/initialize",
            LoopbackServer::Reply {200,
                QJsonDocument(QJsonObject {{"status", true},
                                  {"data", QJsonObject {{"authorization_url", page}, {"reference", "T1"}}}})
                    .toJson(QJsonDocument::Compact)});
        auto screen = makeScreen(3, 20);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("payment page is not on the gateway's origin"));
        screen->startCardPayment(nullptr);
        QTRY_VERIFY(notices().snackMessage().startsWith("عنوان صفحة الدفع غير موثوق"));
        // The settler store is empty, so no reference was kept.
        QVERIFY(app->context->settler().store().all().isEmpty());
        QCOMPARE(server->received().size(), 2); // the key pair and the initialisation only
    }

    void absurdPriceIsRefused()
    {
        // amountFor multiplies by 100. A missing price gives 0. A negative price, or anything
        // above max/100, gives nullopt: max/100+1 times 100 would pass the qint64 maximum.
        QCOMPARE(LahzaGateway::amountFor(150), std::optional<qint64>(15000));
        QCOMPARE(LahzaGateway::amountFor(std::nullopt), std::optional<qint64>(0));
        QCOMPARE(LahzaGateway::amountFor(std::numeric_limits<qint64>::max()), std::nullopt);
        QCOMPARE(LahzaGateway::amountFor(std::numeric_limits<qint64>::max() / 100 + 1), std::nullopt);
        QCOMPARE(LahzaGateway::amountFor(-1), std::nullopt);
        // A plan priced at the qint64 maximum is refused before any request goes to the gateway.
        auto screen = makeScreen(3, std::numeric_limits<qint64>::max());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("price is out of range"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("سعر الباقة غير صالح"));
        screen->startCardPayment(nullptr);
        expectQuietFor(200); // no initialisation goes out
        // Either no request was recorded, or the newest one is not an initialisation.
        QVERIFY(server->received().isEmpty() || server->last().path != "/transaction/initialize");
    }

    // Only the coupon type sends the coupon text, exactly as entered, spaces included. The card
    // type sends its details text and an empty code, and telelink sends neither.
    void subscriptionRequest_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("coupon: the text as entered") << "coupon"
                                                     << "" << QByteArray(" RUVO-DEMO-2026 ");
        QTest::newRow("card: details, no code") << "visa"
                                                << "{status: true}" << QByteArray("");
        QTest::newRow("telelink") << "telelink"
                                  << "" << QByteArray("");
    }
    void subscriptionRequest()
    {
        QFETCH(QString, type);
        QFETCH(QString, details);
        QFETCH(QByteArray, code);
        server->route("/api/users/auth/pay", LoopbackServer::Reply {200, R"({"success":true})"});
        // With no plan id, plan_id is sent as "0".
        auto screen = makeScreen(std::nullopt, 60);
        // The coupon text is set for every row, so the visa and telelink rows show it is left out
        // for those types.
        screen->setCouponText(" RUVO-DEMO-2026 ");
        QSignalSpy order(screen.get(), &PaymentController::teleLinkOrdered);
        LogCapture log;
        screen->applyPayment(screen->planId(), type, details);
        // applyPayment shows the loading overlay immediately, and it clears once the answer has
        // been handled.
        QVERIFY(notices().loadingVisible());
        QTRY_VERIFY(!notices().loadingVisible());
        const auto &sent = server->last();
        // The field order is checked exactly, not just the set of fields.
        QCOMPARE(sent.fieldNames(), (QStringList {"plan_id", "code", "payment_details", "type"}));
        QCOMPARE(sent.field("plan_id"), QByteArray("0"));
        QCOMPARE(sent.field("code"), code);
        QCOMPARE(sent.field("payment_details"), details.toUtf8());
        QCOMPARE(sent.field("type"), type.toUtf8());
        const QString written = log.text();
        // The log records the plan id and the type, but neither the code nor the payment details.
        QVERIFY(written.contains("payBody=> plan_id: 0, type: " + type));
        QVERIFY(!written.contains("RUVO-DEMO"));
        QVERIFY(!written.contains("{status: true}"));
        // For telelink, the success answer carries no data, so the order signal fires once with 0
        // and no snack is shown. Other types show the success snack and replace the stack with the
        // home screen.
        if (type == "telelink") {
            QCOMPARE(order.size(), 1);
            QCOMPARE(order.constFirst().constFirst().toLongLong(), 0); // no data: order number 0
            QVERIFY(!notices().snackPresent());
        } else {
            QCOMPARE(notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
            QCOMPARE(app->context->navigator().routes(), QStringList {"/HomeScreen"});
        }
    }

    // How refusals map to messages: the service's own message when there is one, a generic failure
    // text when there is none, the unavailable text for a 5xx, and the unexpected-answer text for
    // a 200 that is not JSON.
    void subscriptionRefusalsAreToldClearly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("service message") << 422 << QByteArray(R"({"success":false,"message":"الكوبون غير صالح"})")
                                         << "الكوبون غير صالح";
        QTest::newRow("no message") << 200 << QByteArray(R"({"success":false})")
                                    << "تعذر إتمام الاشتراك، يرجى المحاولة مرة أخرى";
        QTest::newRow("server error page")
            << 503 << QByteArray("<html>down</html>") << "الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "وصل من الخادم رد غير متوقع، يرجى المحاولة لاحقا";
    }
    void subscriptionRefusalsAreToldClearly()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Only a 200 answer with a body starting with '<' is labelled text/html. The 503 page goes
        // out labelled application/json.
        server->route("/api/users/auth/pay",
            LoopbackServer::Reply {
                status, body, status == 200 && body.startsWith('<') ? "text/html" : "application/json"});
        auto screen = makeScreen(3, 60);
        app->context->navigator().replaceAll("PaymentMethodScreen");
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("[Error] " + message));
        // The choice and the coupon text are set before applying, so the checks below can show
        // they survive the refusal.
        screen->changeChoose("coupon");
        screen->setCouponText("X");
        screen->applyPayment(3, "coupon");
        QTRY_VERIFY(!notices().loadingVisible());
        QTRY_COMPARE(notices().snackMessage(), message);
        // After a refusal the screen stays on top and keeps its chosen method and coupon text.
        QCOMPARE(app->context->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QCOMPARE(screen->chosenKey(), QStringLiteral("coupon"));
        QCOMPARE(screen->couponText(), QStringLiteral("X"));
    }

    // A plain-text 503 to the key request clears the overlay, so makeScreen's wait succeeds. It
    // leaves no key pair and shows the unavailable snack.
    void keyRequestWithoutUsableAnswerClosesTheOverlay()
    {
        server->route("/api/admins/settings", LoopbackServer::Reply {503, "down", "text/plain"});
        QTest::ignoreMessage(QtCriticalMsg, "[Error] الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا");
        auto screen = makeScreen(3, 60);
        QVERIFY(!notices().loadingVisible());
        QVERIFY(!TestProbe::hasKeyPair(*screen));
        QCOMPARE(notices().snackMessage(), QStringLiteral("الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا"));
    }

    void blankCouponIsNotSent()
    {
        server->route("/api/users/auth/pay", LoopbackServer::Reply {200, R"({"success":true})"});
        auto screen = makeScreen(3, 60);
        // Both an empty string and a string of only spaces are refused: submitCoupon returns false
        // and shows the toast.
        for (const QString &text : {QString(), QStringLiteral("   ")}) {
            screen->setCouponText(text);
            QVERIFY(!screen->submitCoupon());
            QCOMPARE(notices().toastText(), QStringLiteral("Enter coupon first!"));
        }
        expectQuietFor(200); // nothing goes out
        // Only the key request from makeScreen reached the server.
        QCOMPARE(server->received().size(), 1); // the key request only
    }
};

QTEST_MAIN(TestPaymentUnits)
#include "tst_payment_units.moc"
