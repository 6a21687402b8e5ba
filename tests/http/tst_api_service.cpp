/*
 * Checks how ApiService builds requests from the session store, what it hands to its caller, and
 * how it fails on refused, untrusted, slow or cached answers, all against a LoopbackServer that
 * records every request it received. init gives each test a fresh TestApp and a server whose
 * profile route answers 200. The get and post helpers build a throwaway ApiService rooted at the
 * server's /api/ and block until its callback delivers an HttpResult. Tests write LocalStorage
 * before calling, because the headers sent follow what the store holds at the moment of each call.
 */
#include "loopback_server.h"
#include "models/account_models.h"
#include "requests/api_answer.h"
#include "services/api/api_service.h"
#include "services/http/http_client.h"
#include "services/http/server_trust.h"
#include "services/session/local_storage.h"
#include "settings/app_folders.h"
#include "test_certificates.h"
#include "test_support.h"
#include "wait_for.h"

#include <QAbstractNetworkCache>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// Served by several routes whatever status they give, so its message text is what statuses() reads
// back from 200 as well as from 503.
const QByteArray envelope401 = R"({"success":false,"message":"Unauthenticated."})";

} // namespace

// Each private slot is a Qt Test case; a slot ending in _data feeds rows to the slot of the same
// name without the suffix.
class TestApiService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headersFollowTheStore_data();
    void headersFollowTheStore();
    void emptyTokenOnTheWire();
    void tokenChangedBetweenCalls();
    void statuses_data();
    void statuses();
    void bodyByContentType();
    void multipartFields();
    void connectionRefused();
    void untrustedCertificate();
    void extraTrustedCertificate_data();
    void extraTrustedCertificate();
    void timeouts_data();
    void timeouts();
    void lateAnswerDropsWithItsContext();
    void answersStayOutOfTheHttpCache();

private:
    // receiveMs is the only time-out the tests vary; timeouts() lowers it to 400 ms so a stalled
    // answer ends quickly.
    HttpResult get(const QString &path, int receiveMs = 5000);
    HttpResult post(const QString &path, const FormFields &fields);

    // Both are recreated by init for every test, so routes and received requests never carry over
    // from one test to the next.
    std::unique_ptr<TestApp> app;
    std::unique_ptr<LoopbackServer> server;
};

void TestApiService::init()
{
    app = std::make_unique<TestApp>();
    server = std::make_unique<LoopbackServer>();
    // Default route: any test calling users/auth/profile gets this 200 JSON answer unless it
    // routes the path again, as answersStayOutOfTheHttpCache does.
    server->route("/api/users/auth/profile", LoopbackServer::Reply {200, R"({"success":true,"data":{"id":1}})"});
}

void TestApiService::cleanup()
{
    server.reset();
    app.reset();
}

HttpResult TestApiService::get(const QString &path, int receiveMs)
{
    // A new service per call, with the path relative to the /api/ base: "users/auth/profile"
    // reaches /api/users/auth/profile, as headersFollowTheStore checks.
    const ApiService api({server->url("/api/"), 5000, receiveMs});
    // done is the callback the service calls with its HttpResult; the nullptr context ties the
    // answer to no owner object, unlike lateAnswerDropsWithItsContext.
    auto result = waitForResult<HttpResult>([&](auto done) { api.get(path, nullptr, done); });
    // An empty optional means the wait ended with no callback; qFatal stops the whole run, since
    // there is no result to return.
    if (!result)
        qFatal("no answer for %s", qPrintable(path));
    return std::move(*result);
}

HttpResult TestApiService::post(const QString &path, const FormFields &fields)
{
    // Same base as get, with both time-outs fixed at 5000 ms.
    const ApiService api({server->url("/api/"), 5000, 5000});
    auto result = waitForResult<HttpResult>([&](auto done) { api.post(path, fields, nullptr, done); });
    if (!result)
        qFatal("no answer for %s", qPrintable(path));
    return std::move(*result);
}

// The Authorization header follows the stored token alone: the login flag never adds or removes
// it, and an empty string still sends the bare scheme.
void TestApiService::headersFollowTheStore_data()
{
    QTest::addColumn<QVariant>("token"); // invalid: nothing stored
    QTest::addColumn<bool>("loginFlag");
    QTest::addColumn<bool>("sendsAuthorization");
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("empty store") << QVariant() << false << false << QByteArray();
    QTest::newRow("flag alone does not count") << QVariant() << true << false << QByteArray();
    // An HTTP parser trims the trailing blank; emptyTokenOnTheWire sees it.
    QTest::newRow("empty token") << QVariant(QString("")) << false << true << QByteArray("Bearer");
    QTest::newRow("token before verification")
        << QVariant(QString("tok-1")) << false << true << QByteArray("Bearer tok-1");
    QTest::newRow("token and flag") << QVariant(QString("tok-2")) << true << true << QByteArray("Bearer tok-2");
    // CR and LF are removed from the token instead of ending the header, so "tok\r\nX-Evil: 1"
    // becomes one header value and no X-Evil header appears.
    QTest::newRow("line break stripped") << QVariant(QString("tok\r\nX-Evil: 1")) << true << true
                                         << QByteArray("Bearer tokX-Evil: 1");
}

void TestApiService::headersFollowTheStore()
{
    QFETCH(QVariant, token);
    QFETCH(bool, loginFlag);
    QFETCH(bool, sendsAuthorization);
    QFETCH(QByteArray, authorization);
    // An invalid QVariant leaves the token key unset, which differs from the empty-string row,
    // where a value is stored.
    if (token.isValid())
        LocalStorage::setValue(SessionStore::tokenKey, token);
    LocalStorage::setValue(SessionStore::isLoginKey, loginFlag);

    // One GET and one POST per row to the same route; both must come back as an HttpResponse, not
    // a failure.
    QVERIFY(std::holds_alternative<HttpResponse>(get("users/auth/profile")));
    QVERIFY(std::holds_alternative<HttpResponse>(post("users/auth/profile", {{"a", "1"}})));
    QCOMPARE(server->received().size(), 2);
    for (const auto &r : server->received()) {
        QCOMPARE(r.path, QStringLiteral("/api/users/auth/profile"));
        // accept and cache-control go out on every call whatever the store holds; the
        // cache-control value is compared byte for byte, its mixed case included.
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QCOMPARE(r.header("cache-control"), QByteArray("no-Cache"));
        QCOMPARE(r.hasHeader("Authorization"), sendsAuthorization);
        // Rows without the header expect header() to give an empty QByteArray, which their
        // authorization column holds.
        QCOMPARE(r.header("Authorization"), authorization);
        QVERIFY(!r.hasHeader("X-Evil"));
    }
    QCOMPARE(server->received().at(0).method, QByteArray("GET"));
    // The GET still carries a JSON content-type; the POST is multipart, and its generated boundary
    // is checked only by prefix.
    QCOMPARE(server->received().at(0).header("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(server->received().at(1).method, QByteArray("POST"));
    QVERIFY(server->received().at(1).header("content-type").startsWith("multipart/form-data; boundary="));
}

void TestApiService::emptyTokenOnTheWire()
{
    // An empty string, not an unset key, so the header is still sent.
    LocalStorage::setValue(SessionStore::tokenKey, QString(""));
    // RawRequestCapture keeps the request head as the bytes that went out, before any parser trims
    // the blank after "Bearer".
    RawRequestCapture raw;
    const ApiService api({raw.url("/api/"), 5000, 5000});
    QVERIFY(waitForResult<HttpResult>([&](auto done) { api.get("users/auth/profile", nullptr, done); }));
    QCOMPARE(raw.heads().size(), 1);
    // The exact line with its trailing space between CRLFs; the raw head is printed if it is
    // missing.
    QVERIFY2(raw.heads().first().contains("\r\nAuthorization: Bearer \r\n"), raw.heads().first().constData());
}

void TestApiService::tokenChangedBetweenCalls()
{
    // The token is read at each call, not when a service is built: the three calls carry first,
    // then second, then nothing after signOut.
    LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("first"));
    get("users/auth/profile");
    LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("second"));
    get("users/auth/profile");
    LocalStorage::signOut();
    get("users/auth/profile");
    QCOMPARE(server->received().at(0).header("Authorization"), QByteArray("Bearer first"));
    QCOMPARE(server->received().at(1).header("Authorization"), QByteArray("Bearer second"));
    // signOut removes the token, so the third request has no Authorization header at all.
    QVERIFY(!server->received().at(2).hasHeader("Authorization"));
}

// handedOver says whether the status reaches the caller as an HttpResponse: yes for 200, 201, 401,
// 422 and 500, while 501 and 503 come back as a Status failure.
void TestApiService::statuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("201") << 201 << true;
    QTest::newRow("401") << 401 << true;
    QTest::newRow("422") << 422 << true;
    QTest::newRow("500") << 500 << true;
    QTest::newRow("501") << 501 << false;
    QTest::newRow("503") << 503 << false;
}

void TestApiService::statuses()
{
    QFETCH(int, status);
    QFETCH(bool, handedOver);
    server->route("/api/x", LoopbackServer::Reply {status, envelope401});
    const HttpResult result = get("x");
    const HttpResponse *response = std::get_if<HttpResponse>(&result);
    if (handedOver) {
        QVERIFY(response);
    } else {
        const auto &failure = std::get<HttpFailure>(result);
        QCOMPARE(failure.kind, HttpFailure::Kind::Status);
        // A refused status still carries the response, so both branches leave response pointing at
        // one to check.
        QVERIFY(failure.response);
        response = &*failure.response;
    }
    // Common to both branches: the status is kept and the JSON body still reads as an envelope.
    QCOMPARE(response->status, status);
    QVERIFY(response->isJson());
    const auto envelope = response->read<ProfileResponse>();
    // read gives either the envelope type or ReadError; std::get here requires the envelope
    // alternative.
    QCOMPARE(std::get<ProfileResponse>(envelope).message, QStringLiteral("Unauthenticated."));
}

// isJson follows both the content type and whether the body parses: text/html and text/plain are
// not JSON even when the body is, application/problem+json is, and a declared application/json
// body that does not parse is handed over as text.
void TestApiService::bodyByContentType()
{
    server->route("/api/page", LoopbackServer::Reply {500, "<html>oops</html>", "text/html"});
    server->route("/api/json-text", LoopbackServer::Reply {200, R"({"success":true})", "text/plain"});
    server->route(
        "/api/problem", LoopbackServer::Reply {422, R"({"success":false})", "application/problem+json; charset=utf-8"});
    server->route("/api/broken", LoopbackServer::Reply {200, R"({"success":)", "application/json"});

    const auto page = std::get<HttpResponse>(get("page"));
    QVERIFY(!page.isJson());
    QCOMPARE(page.text(), QStringLiteral("<html>oops</html>"));
    // Reading an envelope from a non-JSON body gives ReadError inside a successful result, not a
    // failed call.
    QVERIFY(std::holds_alternative<ReadError>(page.read<ProfileResponse>()));

    QVERIFY(!std::get<HttpResponse>(get("json-text")).isJson());
    QVERIFY(std::get<HttpResponse>(get("problem")).isJson());
    const auto broken = std::get<HttpResponse>(get("broken"));
    QVERIFY(!broken.isJson()); // handed over as text, the envelope read then fails
    QVERIFY(std::holds_alternative<ReadError>(broken.read<ProfileResponse>()));
}

void TestApiService::multipartFields()
{
    // Answers 422 so only what the server received matters here.
    server->route("/api/users/auth/register", LoopbackServer::Reply {422, envelope401});
    const std::optional<QString> noPhone;
    post("users/auth/register",
        {
            {"name", "سارة"},
            {"email", "sara@example.org"},
            {"phone", noPhone},
            {"mobile", std::nullopt},
            {"city", FormValue::fromVariant(QVariant())},
            {"plan_id", 150},
            {"big", qint64(1) << 40},
            {"code", ""},
            {"payment_details", FormValue::fromVariant(QVariant(7))},
        });
    const auto &r = server->last();
    // Sending order is kept, and fields whose value is absent (an empty optional, nullopt or an
    // invalid QVariant) are dropped: six of the nine fields remain, while the empty string for
    // code stays as an empty field.
    QCOMPARE(r.fieldNames(), QStringList({"name", "email", "plan_id", "big", "code", "payment_details"}));
    QCOMPARE(QString::fromUtf8(r.field("name")), QStringLiteral("سارة"));
    QCOMPARE(r.field("plan_id"), QByteArray("150"));
    // 1 << 40 is 1099511627776, sent in full decimal, so the value is not cut to 32 bits.
    QCOMPARE(r.field("big"), QByteArray("1099511627776"));
    QCOMPARE(r.field("code"), QByteArray(""));
    // A QVariant holding the int 7 is sent as "7".
    QCOMPARE(r.field("payment_details"), QByteArray("7"));
    // The whole body is searched, so the dropped names do not appear even in part headers.
    QVERIFY(!r.body.contains("mobile") && !r.body.contains("phone") && !r.body.contains("city"));
}

void TestApiService::connectionRefused()
{
    // refusedLoopbackPort gives a loopback port where connecting is refused.
    const ApiService api({QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(refusedLoopbackPort())), 5000, 5000});
    const auto result = waitForResult<HttpResult>([&](auto done) { api.get("users/auth/profile", nullptr, done); });
    QVERIFY(result);
    const auto &failure = std::get<HttpFailure>(*result);
    QCOMPARE(failure.kind, HttpFailure::Kind::Connection);
    QVERIFY(!failure.message.isEmpty());
    // Nothing came back, so no response is attached to the failure.
    QVERIFY(!failure.response);
}

// A service whose certificate is not trusted gets no request, and the user
// reads that its identity could not be verified, not that there is no connection.
void TestApiService::untrustedCertificate()
{
    // The server switches to TLS with a certificate the client does not trust, so the call fails
    // before the server reads any request.
    server->serveOverUntrustedTls();
    const auto result = get("users/auth/profile");
    const auto &failure = std::get<HttpFailure>(result);
    QCOMPARE(failure.kind, HttpFailure::Kind::Certificate);
    QVERIFY(server->received().isEmpty());
    // failureText is what the user is shown; it must name the server's identity and differ from
    // the text for a plain connection failure.
    const QString text = ApiAnswer::failureText(failure);
    QVERIFY(text.contains(QStringLiteral("هوية الخادم")));
    QVERIFY(text != ApiAnswer::failureText(HttpFailure {HttpFailure::Kind::Connection, {}, {}}));
}

// The one certificate the settings name is believed beside the system's
// authorities; any other certificate no authority vouches for still is not.
void TestApiService::extraTrustedCertificate_data()
{
    // Only the row naming the certificate the TLS server presents expects an answer; a different
    // self-signed certificate leaves the call refused.
    QTest::addColumn<QString>("trusted");
    QTest::addColumn<bool>("answered");
    QTest::newRow("the server's own") << "self-signed.crt" << true;
    QTest::newRow("another one") << "other-self-signed.crt" << false;
}

void TestApiService::extraTrustedCertificate()
{
    QFETCH(QString, trusted);
    QFETCH(bool, answered);
    ServerTrust::setExtraCertificate(QSslCertificate(TestCertificates::file(trusted)));
    server->serveOverUntrustedTls();
    const HttpResult result = get("users/auth/profile");
    // Cleared right after the call, before any check can return early, so a failing row leaves no
    // extra trust for later tests.
    ServerTrust::setExtraCertificate({});
    if (answered) {
        QCOMPARE(std::get<HttpResponse>(result).status, 200);
        QCOMPARE(server->received().size(), 1);
    } else {
        QCOMPARE(std::get<HttpFailure>(result).kind, HttpFailure::Kind::Certificate);
        QVERIFY(server->received().isEmpty());
    }
}

void TestApiService::timeouts_data()
{
    // Three ways of answering, each against a 400 ms receive time-out: never, once after 2000 ms,
    // or piece by piece every 60 ms.
    QTest::addColumn<LoopbackServer::Reply>("reply");
    QTest::addColumn<bool>("timesOut");
    LoopbackServer::Reply never {200, "{}"};
    never.never = true;
    LoopbackServer::Reply late {200, "{}"};
    late.delayMs = 2000;
    // The receive time-out is a limit on silence, not on the whole answer: the trickle takes
    // longer than 400 ms in all yet never pauses that long.
    LoopbackServer::Reply trickle {200, R"({"success":true,"x":1})"};
    trickle.trickleMs = 60; // about 1.3 s in all, never 400 ms without data
    QTest::newRow("never answers") << never << true;
    QTest::newRow("answers too late") << late << true;
    QTest::newRow("slow but steady") << trickle << false;
}

void TestApiService::timeouts()
{
    QFETCH(LoopbackServer::Reply, reply);
    QFETCH(bool, timesOut);
    server->route("/api/slow", reply);
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = get("slow", 400);
    if (timesOut) {
        const auto &failure = std::get<HttpFailure>(result);
        QCOMPARE(failure.kind, HttpFailure::Kind::Timeout);
        // A time-out must come well within 5000 ms; the elapsed milliseconds are printed if not.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    } else {
        const auto &response = std::get<HttpResponse>(result);
        QCOMPARE(response.body, reply.body);
        QVERIFY(clock.elapsed() > 400); // longer than the time-out, in all
    }
}

// An owner object given as context is destroyed before the answer arrives; the answer must then be
// dropped without calling back.
void TestApiService::lateAnswerDropsWithItsContext()
{
    LoopbackServer::Reply late {200, "{}"};
    late.delayMs = 200;
    server->route("/api/late", late);
    bool called = false;
    // finished on the shared network manager fires once the reply completes, whether or not a
    // callback runs, so it marks when the answer was processed.
    QSignalSpy answered(HttpClient::network(), &QNetworkAccessManager::finished);
    {
        QObject owner;
        // The temporary service and owner both go out of scope right after sending; the route
        // waits 200 ms, so the answer can only arrive after owner is gone.
        ApiService({server->url("/api/"), 5000, 5000}).get("late", &owner, [&](HttpResult) { called = true; });
    }
    // The answer comes in and is handed over (or dropped) in the same turn of the event loop.
    QVERIFY(answered.wait(10000));
    QCOMPARE(server->received().size(), 1);
    // The server saw the request and the reply finished, yet the callback never ran.
    QVERIFY(!called);
}

// Signed-in answers are never kept in the HTTP cache the covers use, however
// cacheable the server calls them, and an entry kept at an answer's address
// is never taken for the answer.
void TestApiService::answersStayOutOfTheHttpCache()
{
    // Signed in with token and flag, the state in which answers must stay out of the cache.
    LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("tok-1"));
    LocalStorage::setValue(SessionStore::isLoginKey, true);
    LoopbackServer::Reply cacheable {200, R"({"success":true,"data":{"id":1}})"};
    // Headers that would let a cache keep the answer a day and revalidate it by ETag or date.
    cacheable.headers = {{"Cache-Control", "public, max-age=86400"}, {"ETag", "\"v1\""},
        {"Last-Modified", "Thu, 01 Jan 2015 00:00:00 GMT"}};
    server->route("/api/users/auth/profile", cacheable);
    // The cache of the shared network manager; its entries are counted as the *.d files found
    // recursively under the covers folder of the app's config.
    QAbstractNetworkCache *cache = HttpClient::network()->cache();
    QVERIFY(cache); // the context opened it in the cache folder of its settings
    const QString folder = AppFolders::covers(app->config);
    const auto entries = [&folder] {
        int n = 0;
        for (QDirIterator it(folder, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++n;
        return n;
    };
    const QUrl url = server->url("/api/users/auth/profile");

    // Two rounds of GET and POST: had the first answers been kept, the second round would carry
    // conditional headers or not reach the server.
    for (int call = 0; call < 2; ++call) {
        QVERIFY(std::holds_alternative<HttpResponse>(get("users/auth/profile")));
        QVERIFY(std::holds_alternative<HttpResponse>(post("users/auth/profile", {{"a", "1"}})));
    }
    // All four calls reached the server.
    QCOMPARE(server->received().size(), 4);
    for (const auto &r : server->received()) {
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
        // No conditional headers: the ETag and Last-Modified offered were not kept for
        // revalidation.
        QVERIFY(!r.hasHeader("If-None-Match"));
        QVERIFY(!r.hasHeader("If-Modified-Since"));
    }
    // Neither metadata for the URL nor any file on disk.
    QVERIFY(!cache->metaData(url).isValid());
    QCOMPARE(entries(), 0);

    // Something fresh kept at the same address: the answer still comes from the server.
    QNetworkCacheMetaData meta;
    // A hand-made entry at the profile URL, fresh for a day, status 200, JSON type, with a
    // different id in its body.
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    meta.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200}});
    meta.setRawHeaders({{"Content-Type", "application/json"}});
    QIODevice *device = cache->prepare(meta);
    QVERIFY(device);
    device->write(R"({"success":true,"data":{"id":2}})");
    cache->insert(device);
    // The entry is on disk, so the cache itself accepts entries; the next call must still ignore
    // it.
    QCOMPARE(entries(), 1);
    const auto answer = get("users/auth/profile");
    // The body is the server's, with id 1, not the cached one with id 2, and the server counts a
    // fifth request.
    QCOMPARE(std::get<HttpResponse>(answer).body, cacheable.body);
    QCOMPARE(server->received().size(), 5);
}

QTEST_MAIN(TestApiService)
#include "tst_api_service.moc"
