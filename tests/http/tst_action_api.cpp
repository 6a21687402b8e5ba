/*
 * Checks the action client and the form-encoded client against a loopback HTTP server. Each case
 * routes a canned reply, posts through ActionApi, then checks the result variant, the request the
 * server recorded, the "ex: " log lines and the count of open loading overlays. post() opens two
 * overlays of its own first, so every outcome can prove the client leaves overlays it did not
 * open. Form encoding and the gateway's map body are checked separately, including that the
 * authorization header is masked in the log. Every test gets a fresh app and server from init,
 * torn down by cleanup in reverse order.
 */
#include "core/loading_overlay.h"
#include "core/notices.h"
#include "log_capture.h"
#include "loopback_server.h"
#include "models/catalogue_models.h"
#include "services/actionapi/action_api.h"
#include "test_support.h"
#include "wait_for.h"

#include <QTest>

class TestActionApi : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void timeOutIsANetworkFailure();
    void refusedConnection();
    void actionFields();
    void ownOverlayClosedWhenCallerIsGone();
    void formEncoding_data();
    void formEncoding();
    void gatewayMapBody();

private:
    // Waits until the client's callback delivers a result, so callers get the outcome directly.
    ActionResult post(const ActionApi &client, const FormFields &fields);

    std::unique_ptr<TestApp> app;
    std::unique_ptr<LoopbackServer> server;
};

void TestActionApi::init()
{
    app = std::make_unique<TestApp>();
    server = std::make_unique<LoopbackServer>();
}

// The server goes before the app, the reverse of the order init made them.
void TestActionApi::cleanup()
{
    server.reset();
    app.reset();
}

// Posts with two loading overlays open that the request did not open: in every
// outcome they stay open.
ActionResult TestActionApi::post(const ActionApi &client, const FormFields &fields)
{
    // Two overlays the request did not open; the tests then expect loadingCount to still be 2
    // whatever the outcome.
    Notices::instance()->showLoading();
    Notices::instance()->showLoading();
    // An empty result means done was never called; qFatal then aborts the whole run instead of
    // failing one row.
    auto result = waitForResult<ActionResult>([&](auto done) { client.postData(fields, nullptr, done); });
    if (!result)
        qFatal("postData never completed");
    return std::move(*result);
}

void TestActionApi::outcomes_data()
{
    QTest::addColumn<LoopbackServer::Reply>("reply");
    QTest::addColumn<bool>("hasValue");
    // Holds the single "ex: " line expected in the log for the row.
    QTest::addColumn<QString>("exLine"); // empty: no "ex: " line
    LoopbackServer::Reply never;
    never.never = true;
    // A 200 answer is handed to the caller to read even when its status field is not "success". A
    // 201 or a 204 yields an empty answer. A 404 text body is logged only as its byte count, while
    // a 500 JSON body is logged as sent.
    QTest::newRow("200, status not success") << LoopbackServer::Reply {200, R"({"status":"failed"})"} << true << "";
    QTest::newRow("201") << LoopbackServer::Reply {201, R"({"status":"success"})"} << false << "";
    QTest::newRow("204") << LoopbackServer::Reply {204, ""} << false << "";
    QTest::newRow("404") << LoopbackServer::Reply {404, "not here", "text/plain"} << false << "ex: <8 bytes not shown>";
    QTest::newRow("500") << LoopbackServer::Reply {500, R"({"error":"boom"})"} << false << R"(ex: {"error":"boom"})";
}

void TestActionApi::outcomes()
{
    QFETCH(LoopbackServer::Reply, reply);
    QFETCH(bool, hasValue);
    QFETCH(QString, exLine);
    server->route("/new-api/App.php", reply);
    // The last number, 300, is the wait that timeOutIsANetworkFailure sees logged as "no data for
    // 300 ms".
    const ActionApi client({server->url("/new-api/App.php"), 5000, 300});

    LogCapture log;
    const ActionResult result = post(client, ActionApi::actionFields("ListClasses"));
    const QStringList lines = log.messages();
    log.text();

    // The two overlays post() opened are still open, so the client closed none it did not open.
    QCOMPARE(Notices::instance()->loadingCount(), 2);
    // An answer, even an empty one, arrives as the optional HttpResponse alternative; failing to
    // reach the server is a separate NetworkFailure alternative.
    const auto *answer = std::get_if<std::optional<HttpResponse>>(&result);
    QVERIFY(answer);
    QCOMPARE(answer->has_value(), hasValue);
    if (hasValue) {
        QCOMPARE((*answer)->status, 200);
        const auto data = (*answer)->read<UserClassData>();
        QCOMPARE(std::get<UserClassData>(data).status, QStringLiteral("failed"));
    }
    // Only lines starting "ex: " are compared, so other logging does not affect the row.
    const QStringList exLines = lines.filter(QRegularExpression("^ex: "));
    if (exLine.isEmpty())
        QVERIFY2(exLines.isEmpty(), qPrintable(exLines.join('\n')));
    else
        QCOMPARE(exLines, QStringList {exLine});
}

void TestActionApi::timeOutIsANetworkFailure()
{
    // Nothing in time is "out of reach" to the caller, which may try again
    // later (a kept copy stays on screen meanwhile), not "no value".
    LoopbackServer::Reply never;
    // A server that never answers: after 300 ms without data the client gives up.
    never.never = true;
    server->route("/new-api/App.php", never);
    const ActionApi client({server->url("/new-api/App.php"), 5000, 300});
    LogCapture log;
    const ActionResult result = post(client, ActionApi::actionFields("ListClasses"));
    QVERIFY(std::holds_alternative<NetworkFailure>(result));
    QCOMPARE(log.messages().filter(QRegularExpression("^ex: ")), QStringList {"ex: no data for 300 ms"});
}

void TestActionApi::refusedConnection()
{
    // A loopback port where no server accepts, so the connection is refused rather than timed out.
    const ActionApi client(
        {QUrl(QStringLiteral("http://127.0.0.1:%1/new-api/App.php").arg(refusedLoopbackPort())), 5000, 5000});
    const ActionResult result = post(client, ActionApi::actionFields("ListClasses"));
    QVERIFY(std::holds_alternative<NetworkFailure>(result));
    // The failure path also leaves the caller's overlays open.
    QCOMPARE(Notices::instance()->loadingCount(), 2);
}

void TestActionApi::actionFields()
{
    server->route("/new-api/App.php", LoopbackServer::Reply {200, R"({"status":"success"})"});
    const ActionApi client({server->url("/new-api/App.php"), 5000, 5000});
    // An empty optional: the field is sent as no part at all, so "model" is missing from the
    // recorded field names.
    const std::optional<QString> model;
    post(client, ActionApi::actionFields("RegPush", {{"uuid", "machine-1"}, {"model", model}, {"platform", "linux"}}));
    const auto &r = server->last();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QStringLiteral("/new-api/App.php"));
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QVERIFY(r.header("content-type").startsWith("multipart/form-data; boundary="));
    // Action and auth come first, ahead of the caller's fields, which keep their order.
    QCOMPARE(r.fieldNames(), QStringList({"Action", "auth", "uuid", "platform"}));
    QCOMPARE(r.field("Action"), QByteArray("RegPush"));
    QCOMPARE(QString::fromUtf8(r.field("auth")), AppConfig::current().legacyKey);
    // Guards the previous comparison, which would pass trivially if both sides were empty.
    QVERIFY(!AppConfig::current().legacyKey.isEmpty());
}

void TestActionApi::ownOverlayClosedWhenCallerIsGone()
{
    LoopbackServer::Reply late {200, R"({"status":"success"})"};
    // The answer comes 150 ms late, so the owner is destroyed while the request is still open.
    late.delayMs = 150;
    server->route("/new-api/App.php", late);
    Notices::instance()->showLoading(); // opened by someone else
    bool called = false;
    {
        // The context object: when it is destroyed, the callback must not run.
        QObject owner;
        const auto overlay = LoadingOverlay::show();
        ActionApi({server->url("/new-api/App.php"), 5000, 5000})
            .postData(ActionApi::actionFields("Page", {{"page", "1"}}), &owner, [&called, overlay](ActionResult) {
                called = true;
                overlay->close();
            });
        // One foreign overlay and the request's own, while the request is still open.
        QCOMPARE(Notices::instance()->loadingCount(), 2);
    }
    // The caller went first: its overlay closes with the answer it never hears.
    QTRY_COMPARE(Notices::instance()->loadingCount(), 1);
    QVERIFY(!called);
}

void TestActionApi::formEncoding_data()
{
    // Each row compares the encoder's output with the expected query text. A blank becomes + and
    // reserved characters are percent-encoded, é as its two UTF-8 bytes; * stays as is while ~ is
    // encoded. A missing value gives the bare name, an empty one "name=". A nested map becomes
    // "outer[inner]" keys with encoded brackets and numbers written in decimal.
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("at-sign and blank") << FormEncoding::encodeMap({{"email", "sara ali@example.org"}})
                                       << QByteArray("email=sara+ali%40example.org");
    QTest::newRow("reserved characters") << FormEncoding::encodeMap({{"q", "a&b=c+d/é*~"}})
                                         << QByteArray("q=a%26b%3Dc%2Bd%2F%C3%A9*%7E");
    QTest::newRow("absent value is the name alone")
        << FormEncoding::encodeMap({{"a", "1"}, {"b", std::nullopt}, {"c", ""}}) << QByteArray("a=1&b&c=");
    QTest::newRow("nested map") << FormEncoding::encodeMap(
        {{"email", "x@y.z"}, {"amount", 15000}, {"metadata", FormFields {{"user_id", "42"}, {"plan_id", 1}}}})
                                << QByteArray(
                                       "email=x%40y.z&amount=15000&metadata%5Buser_id%5D=42&metadata%5Bplan_id%5D=1");
}

void TestActionApi::formEncoding()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    QCOMPARE(encoded, expected);
}

void TestActionApi::gatewayMapBody()
{
    server->route("/transaction/initialize", LoopbackServer::Reply {200, R"({"status":false})"});
    FormClient gateway;
    // This header reaches the server unchanged, but the log must show it masked.
    gateway.addHeader("Authorization", "Bearer sk_test_S3CR3T9x");
    LogCapture log;
    const auto result = waitForResult<HttpResult>([&](auto done) {
        gateway.postMap(server->url("/transaction/initialize").toString(),
            {{"email", "sara@example.org"}, {"amount", 15000},
                {"metadata", FormFields {{"user_id", "42"}, {"plan_id", 3}}}},
            nullptr, done);
    });
    // Read after the request has completed, so it includes the request's log lines.
    const QString logged = log.text();
    QVERIFY(result && std::holds_alternative<HttpResponse>(*result));
    const auto &r = server->last();
    QCOMPARE(r.header("content-type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer sk_test_S3CR3T9x"));
    QCOMPARE(
        r.body, QByteArray("email=sara%40example.org&amount=15000&metadata%5Buser_id%5D=42&metadata%5Bplan_id%5D=3"));
    // The server decodes the keys, so the nested fields come back with their brackets.
    QCOMPARE(r.fieldNames(), QStringList({"email", "amount", "metadata[user_id]", "metadata[plan_id]"}));
    QVERIFY(logged.contains("Authorization: Bearer <masked>"));
    // The token itself must appear nowhere in the log, not just on the header line.
    QVERIFY(!logged.contains("S3CR3T"));
}

// QTEST_MAIN rather than the GUI-less form the other test files use.
QTEST_MAIN(TestActionApi)
#include "tst_action_api.moc"
