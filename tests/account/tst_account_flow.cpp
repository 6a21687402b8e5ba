// The account roads against the stand-in service, in the real client window:
// start-up check, sign-in with the mailed code, registration, profile and sign-out.
#include "../payment/payment_client.h"
#include "client_window.h"
#include "loopback_server.h"
#include "standin_process.h"

#include "actions/account_actions.h"
#include "services/session/local_storage.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically linked QML plugin so its types are registered before any ClientWindow
// loads its QML.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Writes a session file with the login flag set and a token. A client started on that folder then
// sends the start-up profile check carrying "Bearer stored-token".
void writeSignedInSession(const QString &folder)
{
    QFile file(QDir(folder).filePath("session.json"));
    file.open(QIODevice::WriteOnly);
    file.write(R"({"/is_login-key": true, "/token-key": "stored-token"})");
}

} // namespace

// End-to-end account tests that drive a real ClientWindow. One StandinProcess service is started
// for the whole run and shared. Tests that need particular answers use their own LoopbackServer
// and QTemporaryDir instead.
class TestAccountFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;
    // Shared by every openClient call and emptied in init, so within one test a second client sees
    // the session the first one wrote.
    QTemporaryDir clientData;

    // An empty dataDir selects the shared clientData folder.
    std::unique_ptr<ClientWindow> openClient(const QString &dataDir = {})
    {
        return std::make_unique<ClientWindow>(standin->clientConfig(dataDir.isEmpty() ? clientData.path() : dataDir));
    }

    // Blocks on a local QEventLoop until the service's /dev/outbox answer for the address arrives.
    // It returns the "code" of the last mail in the array, or an empty string when there is none.
    QString latestCode(const QString &email) const
    {
        QNetworkAccessManager nam;
        // The lambda runs at once, so the request completes before the JSON is parsed.
        const QJsonArray mails = QJsonDocument::fromJson([&] {
            QEventLoop loop;
            QNetworkReply *r
                = nam.get(QNetworkRequest(standin->serviceUrl(QStringLiteral("/dev/outbox?email=") + email)));
            QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            // deleteLater only schedules deletion, so the reply can still be read on the next
            // line.
            r->deleteLater();
            return r->readAll();
        }())
                                     .array();
        return mails.isEmpty() ? QString() : mails.last().toObject().value("code").toString();
    }

    // Sign-in screen → code screen → the code from the outbox.
    void signIn(ClientWindow &client, const QString &email, bool typeCode = true)
    {
        QVERIFY(client.waitForScreen("EmailSignInScreen", 6000));
        // The address is typed with surrounding spaces. The outbox lookup below uses the bare
        // address, so the sign-in only works if the form trims what it sends.
        client.type("emailField", "  " + email + " ");
        client.clickButton("signInButton");
        QVERIFY(client.waitForScreen("EmailCodeScreen"));
        // Reaching the code screen must also have cleared the loading overlay.
        QVERIFY(!client.notices().loadingVisible());
        if (typeCode) {
            client.click(client.item("codeField"));
            // No button is pressed. Typing the complete code is enough to send it, as the
            // wrong-code test relies on.
            client.typeText(latestCode(email));
        }
    }

    // From the sign-in screen through a filled registration form to the code screen.
    static void registerUpToTheCode(
        ClientWindow &client, const QString &username, const QString &email, const QString &mobile)
    {
        // QVERIFY failing in this helper returns only from the helper, which is why its callers
        // check QTest::currentTestFailed afterwards. The 8 s wait covers the 3.5 s splash.
        QVERIFY(client.waitForScreen("EmailSignInScreen", 8000));
        client.clickButton("registerButton");
        QVERIFY(client.waitForScreen("RegisterScreen"));
        client.type("usernameField", username);
        client.type("nameField", "طالبة");
        client.type("emailField", email);
        client.type("mobileField", mobile);
        client.type("passwordField", "secret-pass");
        // Invoking the menu's "changed" with a city selects it. Without a city the form refuses to
        // submit, as registrationJoinsTheServiceFieldErrors shows.
        QMetaObject::invokeMethod(client.item("cityMenu"), "changed", Q_ARG(QVariant, "غزة"));
        client.clickButton("registerSubmit");
        QVERIFY(client.waitForScreen("EmailCodeScreen"));
    }

private slots:
    // If the service process cannot start, every test is skipped and its error text is reported.
    void initTestCase()
    {
        standin = std::make_unique<StandinProcess>();
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    // Runs before each test function. It deletes the files in the shared folder, hidden ones
    // included, so no stored session carries over from the previous test.
    void init()
    {
        for (const QString &f : QDir(clientData.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(clientData.filePath(f));
    }

    // A client with no stored session must go to sign-in without asking the service for a profile.
    // The request count before and after shows that no profile request was made.
    void freshStartGoesToSignInWithoutARequest()
    {
        const int before = standin->requestCount("/api/users/auth/profile");
        QElapsedTimer sinceStart;
        sinceStart.start();
        auto client = openClient();
        QVERIFY(client->waitForScreen("EmailSignInScreen", 8000));
        // The 3300 ms threshold leaves 200 ms of slack below the 3.5 s splash.
        QVERIFY(sinceStart.elapsed() >= 3300); // the splash stayed its 3.5 s
        QCOMPARE(standin->requestCount("/api/users/auth/profile"), before);
        QVERIFY(client->showsText("تسجيل الدخول"));
    }

    void inactiveAccountSignsInToThePlansAndTheSessionSurvives()
    {
        {
            // The inner scope destroys the first client before the second one opens the same
            // folder.
            auto client = openClient();
            signIn(*client, "inactive@example.com");
            QVERIFY(client->waitForScreen("PlansScreen"));
            // Sign-in stays on the stack beneath the plans, giving two routes.
            QCOMPARE(client->navigator().routes(), (QStringList {"/EmailSignInScreen", "/PlansScreen"}));
            QVERIFY(client->store().getBool(SessionStore::isLoginKey));
            QCOMPARE(client->store().getString(SessionStore::emailKey), std::optional<QString>("inactive@example.com"));
            QTRY_VERIFY(client->showsText("الباقة السنوية ₪ 150"));
            // The test waits until the session's writes reach the disk, so the restarted client
            // below finds them.
            QTRY_COMPARE(client->store().pendingWrites(), 0);
        }
        // Restart: splash, profile, plans again.
        auto client = openClient();
        // After a restart, the stored session sends the client through the profile check to the
        // plans. Plans is then the only route, so depth is 1.
        QVERIFY(client->waitForScreen("PlansScreen", 8000));
        QCOMPARE(client->navigator().depth(), 1);
    }

    void activeAccountSignsInToTheHomeScreenAlone()
    {
        auto client = openClient();
        // An active account replaces the whole stack with the home screen and shows the success
        // toast.
        signIn(*client, "active@example.com");
        QVERIFY(client->waitForScreen("HomeScreen"));
        QCOMPARE(client->navigator().depth(), 1);
        QVERIFY(client->notices().toastVisible());
        QCOMPARE(client->notices().toastText(), QStringLiteral("تم الدخول بنجاح"));
    }

    // The rows lay out the decision. An active value of 1 means home, even when success is false.
    // Active 0, or no data at all, means plans. A 401 means sign-in.
    void startUpCheckDecides_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("screen");
        QTest::newRow("active") << 200 << QByteArray(R"({"success":true,"data":{"active":1}})") << "HomeScreen";
        QTest::newRow("success false but active")
            << 200 << QByteArray(R"({"success":false,"data":{"active":1}})") << "HomeScreen";
        QTest::newRow("not active") << 200 << QByteArray(R"({"success":true,"data":{"active":0}})") << "PlansScreen";
        QTest::newRow("no data") << 200 << QByteArray(R"({"success":true})") << "PlansScreen";
        QTest::newRow("refused") << 401 << QByteArray(R"({"success":false,"message":"Unauthenticated"})")
                                 << "EmailSignInScreen";
    }

    void startUpCheckDecides()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, screen);
        LoopbackServer api;
        api.route("/api/users/auth/profile", LoopbackServer::Reply(status, body));
        // A private folder keeps the written session away from the shared clientData folder.
        QTemporaryDir dir;
        writeSignedInSession(dir.path());
        AppConfig config = testConfig(dir.path());
        config.apiBaseUrl = api.url("/api/");
        ClientWindow client(config);
        QVERIFY(client.waitForScreen(screen, 8000));
        // The first request the loopback received must carry the token written by
        // writeSignedInSession.
        QCOMPARE(api.received().first().header("authorization"), QByteArray("Bearer stored-token"));
        QCOMPARE(client.navigator().depth(), 1);
        // Even the 401 row leaves the stored session in place.
        QVERIFY(client.store().isLoggedIn()); // a refusal leaves the session as it was
    }

    void startUpCheckWithoutAUsableAnswerOffersRetry()
    {
        LoopbackServer api;
        int calls = 0;
        // The first call answers 503 in plain text and every later call answers as an active
        // account. The retry below is therefore the second call and leads home.
        api.route("/api/users/auth/profile", [&calls](const LoopbackServer::Received &) {
            return ++calls == 1 ? LoopbackServer::Reply(503, "busy", "text/plain")
                                : LoopbackServer::Reply(200, R"({"success":true,"data":{"active":1}})");
        });
        QTemporaryDir dir;
        writeSignedInSession(dir.path());
        AppConfig config = testConfig(dir.path());
        config.apiBaseUrl = api.url("/api/");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] "));
        ClientWindow client(config);
        // The check polls until the retry button exists, since item returns null until it does.
        QTRY_VERIFY_WITH_TIMEOUT(client.item("splashRetry"), 8000);
        QCOMPARE(client.navigator().topRoute(), QStringLiteral("/SplashScreen"));
        QVERIFY(client.showsText("الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا"));
        client.clickButton("splashRetry");
        QVERIFY(client.waitForScreen("HomeScreen"));
    }

    void startUpServiceFailureShowsAReason_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("reason");
        // Both rows answer 500 but differ in body and content type. A JSON envelope has its
        // message shown before sign-in, while the HTML page leaves the client on the splash with
        // the generic text and a retry.
        QTest::newRow("envelope: its message, then sign-in")
            << QByteArray(R"({"success":false,"message":"الخدمة في صيانة"})") << QByteArray("application/json")
            << "EmailSignInScreen" << QStringLiteral("الخدمة في صيانة");
        QTest::newRow("error page: the splash offers a retry")
            << QByteArray("<html>500</html>") << QByteArray("text/html") << "SplashScreen"
            << QStringLiteral("الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا");
    }

    void startUpServiceFailureShowsAReason()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, screen);
        QFETCH(QString, reason);
        LoopbackServer api;
        api.route("/api/users/auth/profile", LoopbackServer::Reply(500, body, contentType));
        QTemporaryDir dir;
        writeSignedInSession(dir.path());
        AppConfig config = testConfig(dir.path());
        config.apiBaseUrl = api.url("/api/");
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("[Error] " + reason));
        ClientWindow client(config);
        QTRY_COMPARE_WITH_TIMEOUT(client.notices().snackMessage(), reason, 8000);
        QVERIFY(client.waitForScreen(screen));
        if (screen == "SplashScreen")
            QVERIFY(client.item("splashRetry"));
        // A server failure on start-up does not clear the stored session.
        QVERIFY(client.store().isLoggedIn()); // the service failed, not the session
    }

    void aLongRequestCanBeCancelled_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("with the button") << false;
        QTest::newRow("with Escape") << true;
    }
    void aLongRequestCanBeCancelled()
    {
        QFETCH(bool, byKeys);
        LoopbackServer api;
        // With never set, the route holds the request without ever answering. Loading only ends
        // when the user cancels.
        LoopbackServer::Reply silent;
        silent.never = true;
        // In the byKeys row the focus is still in the email field when Return submits, which the
        // focus check at the end relies on.
        api.route("/api/users/auth/login", silent);
        QTemporaryDir dir;
        AppConfig config = testConfig(dir.path());
        config.apiBaseUrl = api.url("/api/");
        ClientWindow client(config);
        QVERIFY(client.waitForScreen("EmailSignInScreen", 8000));
        client.type("emailField", "slow@example.com");
        if (byKeys)
            QTest::keyClick(client.window, Qt::Key_Return);
        else
            client.clickButton("signInButton");
        QVERIFY(client.notices().loadingVisible());
        // The cancel button appears only after a delay, hence the 10 s wait.
        QTRY_VERIFY_WITH_TIMEOUT(client.item("cancelLoading"), 10000); // offered after a while
        // Cancelling logs this critical line, which must be announced before the cancel happens.
        QTest::ignoreMessage(QtCriticalMsg, "[Error] تم إلغاء الطلب");
        if (byKeys)
            QTest::keyClick(client.window, Qt::Key_Escape);
        else
            client.clickButton("cancelLoading");
        QTRY_VERIFY(!client.notices().loadingVisible());
        QTRY_COMPARE(client.notices().snackMessage(), QStringLiteral("تم إلغاء الطلب"));
        QCOMPARE(client.navigator().topRoute(), QStringLiteral("/EmailSignInScreen"));
        // The cancel button goes away once the request has been cancelled.
        QVERIFY(!client.item("cancelLoading"));
        // The focus is back where it was when the request started.
        QQuickItem *before = byKeys ? client.item("emailField") : client.item("signInButton");
        QTRY_VERIFY(
            before->isAncestorOf(client.window->activeFocusItem()) || before == client.window->activeFocusItem());
    }

    void refusalsShowTheServiceMessage()
    {
        auto client = openClient();
        QVERIFY(client->waitForScreen("EmailSignInScreen", 6000));
        // The empty field is refused by the form itself, so the client shows the required-address
        // message and the route does not change.
        client->clickButton("signInButton"); // empty: the form refuses, nothing is sent
        QVERIFY(client->showsText("البريد الالكتروني مطلوب"));
        QVERIFY(client->navigator().topRoute() == "/EmailSignInScreen");

        // The shared service refuses this unknown address, and its message is logged and shown in
        // the snack.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] البريد الالكتروني غير مسجل لدينا"));
        client->type("emailField", "nobody@example.com");
        client->clickButton("signInButton");
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("البريد الالكتروني غير مسجل لدينا"));
        QVERIFY(!client->notices().loadingVisible());
    }

    void wrongOrIncompleteCode()
    {
        auto client = openClient();
        // The code is left untyped so that an incomplete one can be tried first.
        signIn(*client, "inactive@example.com", false);
        client->click(client->item("codeField"));
        client->typeText("12345");
        client->clickButton("sendCodeButton");
        // Five characters plus the send button only bring the toast asking for the code, and
        // nothing is sent.
        QCOMPARE(client->notices().toastText(), QStringLiteral("يجب إدخال الكود أولا"));

        // A sixth character that makes a wrong code sends it at once.
        const QString right = latestCode("inactive@example.com");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] "));
        client->click(client->item("codeField"));
        client->typeText(right == "123459" ? "0" : "9");
        // Right after the keystroke, either loading is showing or the refusal has already come
        // back. This shows the sixth character sent the code at once.
        QVERIFY(client->notices().loadingVisible() || client->notices().snackPresent());
        QTRY_VERIFY(client->notices().snackPresent());
        QVERIFY(!client->notices().snackMessage().isEmpty());
        // A refused code leaves the user on the code screen.
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/EmailCodeScreen"));
        QVERIFY(!client->notices().loadingVisible());
    }

    void registrationJoinsTheServiceFieldErrors()
    {
        auto client = openClient();
        QVERIFY(client->waitForScreen("EmailSignInScreen", 6000));
        client->clickButton("registerButton");
        QVERIFY(client->waitForScreen("RegisterScreen"));
        client->type("usernameField", "inactive_user"); // taken
        client->type("nameField", "طالب جديد");
        client->type("emailField", "new.pupil@example.com");
        client->type("mobileField", "0592222222"); // taken
        client->type("passwordField", "secret-pass");
        client->clickButton("registerSubmit");
        // The first submit has no city selected, so it stops at the toast without any request.
        QCOMPARE(client->notices().toastText(), QStringLiteral("أختر المدينة اولا!"));

        // The selectedItem property is set and "changed" is invoked, so both the shown value and
        // the selection are in place.
        client->item("cityMenu")->setProperty("selectedItem", "القدس");
        QMetaObject::invokeMethod(client->item("cityMenu"), "changed", Q_ARG(QVariant, "القدس"));
        // The regex needs two non-empty parts joined by ", ". These are the username and mobile
        // refusals combined, as in the refusalMessage rows.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] .+, .+"));
        client->clickButton("registerSubmit");
        QTRY_VERIFY(client->notices().snackMessage().contains(", "));
        QVERIFY(!client->notices().loadingVisible());
    }

    // Register → code → pay by coupon, all against the stand-in, without signing
    // in again; the library it pays for then opens without the service too.
    void registrationThenTheCodeThenACouponPayment()
    {
        auto client = openClient();
        registerUpToTheCode(*client, "pupil_two", "pupil.two@example.com", "059-333-4444");
        // A failure inside registerUpToTheCode returns only from the helper, so the test stops
        // here.
        if (QTest::currentTestFailed())
            return;
        // Sign-in, registration and the code screen are all still on the stack.
        QCOMPARE(
            client->navigator().routes(), (QStringList {"/EmailSignInScreen", "/RegisterScreen", "/EmailCodeScreen"}));
        // The answer's token is kept, but counts only once the code is verified.
        QVERIFY(!client->store().getString(SessionStore::tokenKey).value_or(QString()).isEmpty());
        QVERIFY(!client->store().getBool(SessionStore::isLoginKey));

        client->click(client->item("codeField"));
        client->typeText(latestCode("pupil.two@example.com"));
        QVERIFY(client->waitForScreen("PlansScreen"));
        QCOMPARE(client->notices().toastText(), QStringLiteral("تم الدخول بنجاح"));
        QTRY_VERIFY(client->store().getBool(SessionStore::isLoginKey));

        // The plan card comes from a later request, so the test polls for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(PaymentRoad::shownPlanCard(*client, "60"), 10000);
        client->click(PaymentRoad::planCard(*client, "60"));
        QVERIFY(client->waitForScreen("PaymentMethodScreen"));
        QTRY_VERIFY(!client->notices().loadingVisible());
        client->click(client->item("method_coupon"));
        client->clickButton("nextButton");
        // The coupon field is typed into only after the sheet is up.
        QVERIFY(PaymentRoad::waitForCouponSheet(*client)); // the sheet has risen
        client->type("couponField", "RUVO-DEMO-2026");
        client->clickButton("applyCouponButton");
        QVERIFY(client->waitForScreen("HomeScreen", 10000));
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));

        // Quit once the class list is kept; the next start finds the service
        // refused and opens the library the new subscription pays for.
        QTRY_VERIFY_WITH_TIMEOUT(client->app->context->offlineCopy().answer("classes"), 10000);
        // Destroys the first window before the second one opens the same data folder.
        client.reset();
        // The same free-then-closed port trick as in the checks file. Both the API and the legacy
        // URL point at it, so every request is refused.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort());
        gone.close();
        AppConfig offline = standin->clientConfig(clientData.path());
        offline.apiBaseUrl = QUrl(nowhere + "/api/");
        offline.legacyUrl = QUrl(nowhere + "/new-api/App.php");
        ClientWindow again(offline);
        QVERIFY(again.waitForScreen("HomeScreen", 20000));
        // findItem walks the window's items for the offline banner. Only the text's prefix is
        // fixed; what follows it varies.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(again.window->contentItem(),
                                     [](QQuickItem *i) {
                                         return i->objectName() == QLatin1String("offlineBanner")
                                             && i->property("text").toString().startsWith(
                                                 QStringLiteral("أنت غير متصل — آخر تحديث"));
                                     }),
            15000);
    }

    // A service whose registration answer carries no token: after the code the
    // user is sent to sign in with the address filled in, never told "signed in".
    void registrationWithoutATokenLeadsToSignIn()
    {
        LoopbackServer api;
        // Both the register and verify answers carry a user but no access_token.
        const QByteArray user
            = R"({"id":78,"name":"طالبة","username":"pupil_four","email":"pupil.four@example.com","active":0})";
        api.route("/api/users/auth/register",
            LoopbackServer::Reply(200, R"({"success":true,"message":"created","data":{"user":)" + user + "}}"));
        api.route("/api/users/auth/verify-email-code",
            LoopbackServer::Reply(200, R"({"success":true,"message":"verified","data":{"user":)" + user + "}}"));
        QTemporaryDir dir;
        AppConfig config = testConfig(dir.path());
        config.apiBaseUrl = api.url("/api/");
        config.legacyUrl = api.url("/new-api/App.php");
        ClientWindow client(config);
        registerUpToTheCode(client, "pupil_four", "pupil.four@example.com", "059-333-6666");
        if (QTest::currentTestFailed())
            return;
        // Without a token, registration stores no signed-in session.
        QVERIFY(!client.store().isLoggedIn());
        client.click(client.item("codeField"));
        // The loopback verify route succeeds whatever code is sent, so any six digits work.
        client.typeText("123456");
        QVERIFY(client.waitForScreen("EmailSignInScreen"));
        QCOMPARE(client.navigator().depth(), 1);
        // The address registered with is already filled in on the sign-in screen.
        QCOMPARE(client.item("emailField")->property("text").toString(), QStringLiteral("pupil.four@example.com"));
        QVERIFY(client.notices().toastText() != QStringLiteral("تم الدخول بنجاح"));
        QVERIFY(!client.store().isLoggedIn());
        QVERIFY(!client.notices().loadingVisible());
    }

    void registrationEndsInAUsableSessionUpToACouponPayment()
    {
        // A service whose registration answer opens the session, as its sign-in does.
        LoopbackServer api;
        const QByteArray user
            = R"({"id":77,"name":"طالبة","username":"pupil_three","email":"pupil.three@example.com","active":0})";
        // Unlike the previous test, this register answer carries access_token.
        api.route("/api/users/auth/register",
            LoopbackServer::Reply(200,
                R"({"success":true,"message":"created","data":{"access_token":"registered-token","user":)" + user
                    + "}}"));
        api.route("/api/users/auth/verify-email-code",
            LoopbackServer::Reply(200, R"({"success":true,"message":"verified","data":{"user":)" + user + "}}"));
        api.route("/api/users/auth/plans",
            LoopbackServer::Reply(
                200, R"({"success":true,"data":[{"id":2,"name":"باقة الفصل","price":60,"is_active":true}]})"));
        api.route("/api/admins/settings",
            LoopbackServer::Reply(200, R"({"success":true,"data":{"public_key":"pk","secret_key":"sk"}})"));
        // Payment succeeds only with the registration's token. A success therefore proves that
        // token was sent without signing in again.
        api.route("/api/users/auth/pay", [](const LoopbackServer::Received &r) {
            return r.header("authorization") == "Bearer registered-token"
                ? LoopbackServer::Reply(200, R"({"success":true,"message":"ok","data":{"id":1}})")
                : LoopbackServer::Reply(401, R"({"success":false,"message":"Unauthenticated."})");
        });
        QTemporaryDir dir;
        AppConfig config = testConfig(dir.path());
        config.apiBaseUrl = api.url("/api/");
        config.legacyUrl = api.url("/new-api/App.php");
        ClientWindow client(config);
        registerUpToTheCode(client, "pupil_three", "pupil.three@example.com", "059-333-5555");
        if (QTest::currentTestFailed())
            return;
        // The numeric id 77 is stored as the string "77".
        QCOMPARE(client.store().getString(SessionStore::tokenKey), QStringLiteral("registered-token"));
        QCOMPARE(client.store().getString(SessionStore::emailKey), QStringLiteral("pupil.three@example.com"));
        QCOMPARE(client.store().getString(SessionStore::idKey), QStringLiteral("77"));

        client.click(client.item("codeField"));
        client.typeText("123456");
        QVERIFY(client.waitForScreen("PlansScreen"));
        QCOMPARE(client.notices().toastText(), QStringLiteral("تم الدخول بنجاح"));
        QTRY_VERIFY(client.store().getBool(SessionStore::isLoginKey));

        // Straight on to a coupon payment, without signing in again.
        QTRY_VERIFY_WITH_TIMEOUT(PaymentRoad::shownPlanCard(client, "60"), 10000);
        client.click(PaymentRoad::planCard(client, "60"));
        QVERIFY(client.waitForScreen("PaymentMethodScreen"));
        QTRY_VERIFY(!client.notices().loadingVisible());
        client.click(client.item("method_coupon"));
        client.clickButton("nextButton");
        QVERIFY(PaymentRoad::waitForCouponSheet(client)); // the sheet has risen
        client.type("couponField", "RUVO-DEMO-2026");
        client.clickButton("applyCouponButton");
        QVERIFY(client.waitForScreen("HomeScreen"));
        QCOMPARE(client.navigator().depth(), 1);
        QCOMPARE(client.notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
        // The last request received must be the payment, carrying the coupon in its "code" field.
        QCOMPARE(api.received().constLast().path, QStringLiteral("/api/users/auth/pay"));
        QCOMPARE(api.received().constLast().field("code"), QByteArray("RUVO-DEMO-2026"));
    }

    void profileAndSignOut()
    {
        auto client = openClient();
        signIn(*client, "active@example.com");
        QVERIFY(client->waitForScreen("HomeScreen"));
        // Pushes the profile screen directly instead of tapping through the home screen.
        client->navigator().push("ProfileScreen");
        QVERIFY(client->waitForScreen("ProfileScreen"));
        QTRY_VERIFY(client->showsText("اسم المستخدم : active_user"));

        // Sign-out leaves sign-in as the only route and shows the sign-out toast.
        AccountActions::logOut();
        QCOMPARE(client->navigator().routes(), QStringList {"/EmailSignInScreen"});
        QCOMPARE(client->notices().toastText(), QStringLiteral("تم الخروج بنجاح"));
        // The test waits for the writes to reach the disk, and then the session file must hold an
        // empty JSON object.
        QTRY_COMPARE(client->store().pendingWrites(), 0);
        QVERIFY(!client->store().isLoggedIn());
        QFile file(client->store().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object(), QJsonObject());
        // Escape on the lone sign-in route leaves the stack unchanged.
        QTest::keyClick(client->window, Qt::Key_Escape);
        QCOMPARE(client->navigator().routes(), QStringList {"/EmailSignInScreen"});
        QVERIFY(client->waitForScreen("EmailSignInScreen"));
    }
};

// Unlike the checks file, this needs a GUI application object, since ClientWindow opens a QML
// window.
QTEST_MAIN(TestAccountFlow)
#include "tst_account_flow.moc"
