#include "log_capture.h"
#include "logging/logging.h"
#include "loopback_server.h"
#include "services/actionapi/action_api.h"
#include "services/api/api_service.h"
#include "services/session/local_storage.h"
#include "test_support.h"
#include "wait_for.h"

#include <QFile>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("RUVO_TEST_DATA") + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

const QString storedToken = QStringLiteral("tok-STORED-9d2f61");

} // namespace

// Runs real exchanges with a captured log and looks for every secret in it.
class TestRequestLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secretsNeverLogged_data();
    void secretsNeverLogged();
    void maskHelpers_data();
    void maskHelpers();

private:
    std::unique_ptr<TestApp> app;
    std::unique_ptr<LoopbackServer> server;
};

void TestRequestLog::init()
{
    app = std::make_unique<TestApp>();
    server = std::make_unique<LoopbackServer>();
    LocalStorage::setValue(SessionStore::tokenKey, storedToken);
    // The legacy endpoint echoes the fields it got, secrets included.
    server->route("/new-api/App.php", [](const LoopbackServer::Received &r) {
        QByteArray echo = "{\"status\":\"success\"";
        for (const auto &f : r.fields)
            echo += ",\"" + f.first.toUtf8() + "\":\"" + f.second + "\"";
        return LoopbackServer::Reply(r.field("Action") == "Refused" ? 500 : 200, echo + "}");
    });
    server->route("/api/users/auth/login", LoopbackServer::Reply(200, fixture("sign_in.json")));
    server->route("/api/admins/settings", LoopbackServer::Reply(200, fixture("settings.json")));
}

void TestRequestLog::cleanup()
{
    server.reset();
    app.reset();
}

void TestRequestLog::secretsNeverLogged_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("expected"); // shows that the log was written
    QTest::newRow("sign-in answer") << "sign-in"
                                    << QStringList {"*** Request ***", "*** Response ***", "method: POST",
                                           "Authorization: Bearer <masked>", "token==> <masked>",
                                           "\"access_token\": \"<masked>\"", "\"token\": \"<masked>\"",
                                           "\"email\": \"<masked>\""};
    QTest::newRow("settings answer") << "settings"
                                     << QStringList {"method: GET", "statusCode: 200", "\"secret_key\": \"<masked>\"",
                                            "\"public_key\": \"<masked>\""};
    QTest::newRow("legacy call") << "legacy"
                                 << QStringList {"inside init...",
                                        "Body:: {Action: ListUserBooks, auth: <masked>, id: 3, token: <masked>}",
                                        "\"auth\":\"<masked>\"", "\"token\":\"<masked>\"", "statusCode: 200"};
    QTest::newRow("legacy refusal") << "legacy-refused"
                                    << QStringList {
                                           "ex: {\"status\":\"success\",\"Action\":\"Refused\",\"auth\":\"<masked>\"",
                                           "*** Failure ***", "statusCode: 500"};
}

void TestRequestLog::secretsNeverLogged()
{
    QFETCH(QString, call);
    QFETCH(QStringList, expected);
    const AppConfig &config = AppConfig::current();
    const ApiService api({server->url("/api/"), 5000, 5000});
    const ActionApi legacy({server->url("/new-api/App.php"), 5000, 5000});
    const FormFields books = ActionApi::actionFields("ListUserBooks", {{"id", "3"}, {"token", config.booksToken}});

    LogCapture capture;
    bool done = false;
    if (call == "sign-in") {
        done = waitForResult<HttpResult>([&](auto cb) {
            api.post("users/auth/login", {{"email", "sara@example.org"}, {"uuid", "m-1"}}, nullptr, cb);
        }).has_value();
    } else if (call == "settings") {
        done = waitForResult<HttpResult>([&](auto cb) { api.get("admins/settings", nullptr, cb); }).has_value();
    } else if (call == "legacy") {
        diag(QStringLiteral("Body:: "), Mask::fields(books));
        done = waitForResult<ActionResult>([&](auto cb) { legacy.postData(books, nullptr, cb); }).has_value();
    } else {
        done = waitForResult<ActionResult>([&](auto cb) {
            legacy.postData(ActionApi::actionFields("Refused", {{"token", config.booksToken}}), nullptr, cb);
        }).has_value();
    }
    const QString log = capture.text();
    QVERIFY(done);

    for (const QString &shown : expected)
        QVERIFY2(log.contains(shown), qPrintable(shown + "\n--- log:\n" + log));
    const QStringList secrets = {storedToken, "tok-4f9a1c2e7b3d", "usr-token-77e1", "sk_test_S3CR3T9x",
        "pk_test_PUBLIC01", config.legacyKey, config.booksToken, "sara@example.org"};
    for (const QString &secret : secrets) {
        QVERIFY(!secret.isEmpty());
        QVERIFY2(!log.contains(secret), qPrintable(secret + " was logged:\n" + log));
    }
}

void TestRequestLog::maskHelpers_data()
{
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("json members")
        << QString(Mask::body(R"({"access_token":"a\"b","token" : "t","secret_key":"s","name":"n"})"))
        << R"({"access_token":"<masked>","token" : "<masked>","secret_key":"<masked>","name":"<masked>"})";
    QTest::newRow("numeric token") << QString(Mask::body(R"({"token":123456,"id":5})"))
                                   << R"({"token":"<masked>","id":5})";
    QTest::newRow("any case") << QString(Mask::body(R"({"Token":"x"})")) << R"({"Token":"<masked>"})";
    QTest::newRow("form body") << QString(Mask::body("email=a%40b&auth=KEY&code=123456&x=1&page=2"))
                               << "email=<masked>&auth=<masked>&code=<masked>&x=<masked>&page=2";
    QTest::newRow("form body starting with a secret")
        << QString(Mask::body("auth=KEY&page=1")) << "auth=<masked>&page=1";
    // Only the shown names keep their values: nothing about a person, no unknown field.
    QTest::newRow("person")
        << QString(
               Mask::body(R"({"success":true,"data":{"id":7,"name":"Huda","email":"h@x.ps","mobile":599,"active":1}})"))
        << R"({"success":true,"data":{"id":7,"name":"<masked>","email":"<masked>","mobile":"<masked>","active":1}})";
    QTest::newRow("unknown secret-looking names")
        << QString(Mask::body(R"({"refresh_token":"r","api_key":"k","cvv":"123","status":"ok"})"))
        << R"({"refresh_token":"<masked>","api_key":"<masked>","cvv":"<masked>","status":"ok"})";
    QTest::newRow("lists: texts masked, records read on")
        << QString(Mask::body(R"({"errors":["h@x.ps taken"],"classes":[{"id":1,"title":"T"}],"x":null})"))
        << R"({"errors":["<masked>"],"classes":[{"id":1,"title":"T"}],"x":null})";
    QTest::newRow("a page") << QString(Mask::body("<html>Huda</html>")) << "<17 bytes not shown>";
    // Fails closed, linearly, whatever the value: long, full of escapes, nested, cut off.
    const QByteArray longToken(100000, 'k');
    QTest::newRow("very long token") << QString(Mask::body(R"({"access_token":")" + longToken + R"(","id":1})"))
                                     << R"({"access_token":"<masked>","id":1})";
    QTest::newRow("100,000 escaped quotes")
        << QString(Mask::body(R"({"secret_key":")" + QByteArray("\\\"").repeated(100000) + R"("})"))
        << R"({"secret_key":"<masked>"})";
    QTest::newRow("nested value") << QString(Mask::body(R"({"token":{"value":"t","list":["a","]"]},"id":2})"))
                                  << R"({"token":"<masked>","id":2})";
    QTest::newRow("cut off value") << QString(Mask::body(R"({"id":1,"access_token":"abc)"))
                                   << R"({"id":1,"access_token":"<masked>")";
    QTest::newRow("escaped name") << QString(Mask::body(R"({"acc\u0065ss_token":"t"})"))
                                  << R"({"acc\u0065ss_token":"<masked>"})";
    QTest::newRow("gateway answer")
        << QString(Mask::body(R"({"data":{"access_code":"ac","reference":"T1","authorization_url":"u"}})"))
        << R"({"data":{"access_code":"<masked>","reference":"<masked>","authorization_url":"<masked>"}})";
    QTest::newRow("percent-encoded form name") << QString(Mask::body("page=1&%74oken=x")) << "page=1&%74oken=<masked>";
    QTest::newRow("bearer") << Mask::header("Authorization", "Bearer abc") << "Bearer <masked>";
    QTest::newRow("empty bearer") << Mask::header("authorization", "Bearer ") << "Bearer <empty>";
    QTest::newRow("plain header") << Mask::header("accept", "application/json") << "application/json";
    QTest::newRow("query") << Mask::url(QUrl("https://h/p?token=abc&page=1&email=a"))
                           << "https://h/p?token=<masked>&page=1&email=<masked>";
    QTest::newRow("user and password") << Mask::url(QUrl("https://user:pw@h/p")) << "https://h/p";
    QTest::newRow("a local file") << Mask::url(QUrl("file:///home/pupil/secret.txt")) << "file:<masked>";
    QTest::newRow("another scheme") << Mask::url(QUrl("mailto:a@example.com?attach=/etc/passwd")) << "mailto:<masked>";
    QTest::newRow("user and password, with a query")
        << Mask::url(QUrl("https://user:pw@h/p?page=1")) << "https://h/p?page=1";
    QTest::newRow("fields") << Mask::fields({{"Action", "Page"}, {"auth", "KEY"}, {"page", "1"}, {"x", std::nullopt},
        {"city", "Gaza"}}) << "{Action: Page, auth: <masked>, page: 1, x: null, city: <masked>}";
}

void TestRequestLog::maskHelpers()
{
    QFETCH(QString, masked);
    QFETCH(QString, expected);
    QCOMPARE(masked, expected);
}

QTEST_MAIN(TestRequestLog)
#include "tst_request_log.moc"
