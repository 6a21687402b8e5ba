// Every endpoint the client calls, against the stand-in service behind a fault
// proxy, under every way a broken or hostile network answers, over plain HTTP
// and over TLS, on pooled connections: the outcome each client hands to its
// caller, and what reached the wire.
#include "fault_proxy.h"
#include "log_capture.h"
#include "loopback_server.h"
#include "services/actionapi/action_api.h"
#include "services/api/api_service.h"
#include "services/gateway/lahza_gateway.h"
#include "services/http/form_client.h"
#include "services/http/server_trust.h"
#include "services/session/local_storage.h"
#include "standin_process.h"
#include "test_certificates.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

namespace {

using Fault = FaultProxy::Fault;

// What the caller of a client is left with, by family of outcome.
enum class Outcome { Envelope, Unreadable, NoValue, Connection, Timeout, Status, TooLarge, Undecodable, Other };

// Label used when listing which endpoint got which outcome.
const char *name(Outcome o)
{
    switch (o) {
    case Outcome::Envelope:
        return "envelope";
    case Outcome::Unreadable:
        return "unreadable";
    case Outcome::NoValue:
        return "no value";
    case Outcome::Connection:
        return "connection failure";
    case Outcome::Timeout:
        return "time-out";
    case Outcome::Status:
        return "status failure";
    case Outcome::TooLarge:
        return "too large";
    case Outcome::Undecodable:
        return "undecodable";
    case Outcome::Other:
        return "other failure";
    }
    // Reached only if o holds a value outside the enumerators.
    return "?";
}

// Collapses failure kinds into outcome families; cancelled, certificate and other failures all
// become Other and are not told apart.
Outcome ofFailure(const HttpFailure &failure)
{
    switch (failure.kind) {
    case HttpFailure::Kind::Connection:
        return Outcome::Connection;
    case HttpFailure::Kind::Timeout:
        return Outcome::Timeout;
    case HttpFailure::Kind::Status:
        return Outcome::Status;
    case HttpFailure::Kind::TooLarge:
        return Outcome::TooLarge;
    case HttpFailure::Kind::Undecodable:
        return Outcome::Undecodable;
    case HttpFailure::Kind::Cancelled:
    case HttpFailure::Kind::Certificate:
    case HttpFailure::Kind::Other:
        return Outcome::Other;
    }
    return Outcome::Other;
}

// The envelope members each service answers with, read strictly.
struct RestEnvelope
{
    // Per the wrong-types row, a member of the wrong type means read gives no envelope, so the
    // answer counts as Unreadable.
    std::optional<bool> success;
    std::optional<QString> message;
    static RestEnvelope fromJson(JsonReader &r) { return {r.boolean("success"), r.text("message")}; }
};
// The legacy action endpoint answers with a text status rather than a boolean success.
struct LegacyEnvelope
{
    std::optional<QString> status;
    static LegacyEnvelope fromJson(JsonReader &r) { return {r.text("status")}; }
};
// Here status is a boolean, unlike the legacy text status.
struct GatewayEnvelope
{
    std::optional<bool> status;
    std::optional<QString> message;
    static GatewayEnvelope fromJson(JsonReader &r) { return {r.boolean("status"), r.text("message")}; }
};

// Envelope if read gives the envelope type, Unreadable for a ReadError, whatever the HTTP status
// was.
template<class Envelope> Outcome ofResponse(const HttpResponse &response)
{
    return std::holds_alternative<Envelope>(response.read<Envelope>()) ? Outcome::Envelope : Outcome::Unreadable;
}

// A failure maps by kind; a response is judged only by its body, so a 500 handed over with an HTML
// body is Unreadable.
template<class Envelope> Outcome ofResult(const HttpResult &result)
{
    if (const auto *failure = std::get_if<HttpFailure>(&result))
        return ofFailure(*failure);
    return ofResponse<Envelope>(std::get<HttpResponse>(result));
}

// The legacy client's result has three shapes: a NetworkFailure counts as Connection, an
// HttpFailure maps by kind, and an empty optional response means the client yielded no value.
Outcome ofLegacy(const ActionResult &result)
{
    if (std::holds_alternative<NetworkFailure>(result))
        return Outcome::Connection;
    if (const auto *failure = std::get_if<HttpFailure>(&result))
        return ofFailure(*failure);
    const auto &answer = std::get<std::optional<HttpResponse>>(result);
    return answer ? ofResponse<LegacyEnvelope>(*answer) : Outcome::NoValue;
}

// Expected outcomes are given per family, since the four kinds of client hand the same fault to
// their callers differently.
enum class Family { Rest, Legacy, Contact, Gateway };

// One column of a round: method and path are what the proxy sees and serve to count POST forwards
// per path; call starts the request and reports one Outcome.
struct Endpoint
{
    const char *name;
    Family family;
    QByteArray method;
    QByteArray path; // as the service sees it
    std::function<void(std::function<void(Outcome)>)> call;
};

constexpr int idleMs = 2000; // generous: a loaded machine still answers well within it
// Deadline for a whole call, passed to HttpClient::setLimits together with answerCap.
constexpr int deadlineMs = 4000;
// 512 KiB, 524288 bytes: the answer size past which the oversized row expects TooLarge.
constexpr qint64 answerCap = 512 * 1024;

} // namespace

// Runs every endpoint under one fault per row, over plain and TLS, and checks outcomes, the debug
// log, POST resends, redirects and cookies.
class TestFaultMatrix : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void matrix_data();
    void matrix();

private:
    QList<Outcome> runRound();

    // The proxies of one transport; the clients are pointed at them.
    void useTransport(FaultProxy::Transport transport);

    // Four proxies, one per upstream and transport, made once for the case; service and gateway
    // only point at the pair useTransport chose and own nothing.
    std::unique_ptr<StandinProcess> standin;
    std::unique_ptr<FaultProxy> plainService;
    std::unique_ptr<FaultProxy> plainGateway;
    std::unique_ptr<FaultProxy> tlsService;
    std::unique_ptr<FaultProxy> tlsGateway;
    FaultProxy *service = nullptr;
    FaultProxy *gateway = nullptr;
    // Target of cross-origin redirects; any request it receives means a redirect was followed.
    std::unique_ptr<LoopbackServer> otherOrigin;
    std::unique_ptr<TestApp> app;
    QList<Endpoint> endpoints;
    // The gateway secret, used for the gateway call and searched for in the log.
    QString secretKey;
};

void TestFaultMatrix::initTestCase()
{
    standin = std::make_unique<StandinProcess>();
    QVERIFY2(standin->start(), qPrintable(standin->error()));
    const QUrl serviceUpstream(standin->setting("RUVO_API_BASE_URL"));
    const QUrl gatewayUpstream(standin->setting("RUVO_GATEWAY_BASE"));
    plainService = std::make_unique<FaultProxy>(serviceUpstream);
    plainGateway = std::make_unique<FaultProxy>(gatewayUpstream);
    tlsService = std::make_unique<FaultProxy>(serviceUpstream, FaultProxy::Transport::Tls);
    tlsGateway = std::make_unique<FaultProxy>(gatewayUpstream, FaultProxy::Transport::Tls);
    otherOrigin = std::make_unique<LoopbackServer>();
    // Every proxy's cross-origin redirect leads to otherOrigin's /collect.
    for (FaultProxy *proxy : {plainService.get(), plainGateway.get(), tlsService.get(), tlsGateway.get()})
        proxy->setOtherOrigin(otherOrigin->url("/collect"));
    secretKey = standin->getJson("/api/admins/settings").value("data").toObject().value("secret_key").toString();
    QVERIFY(!secretKey.isEmpty());

    // On the heap so it outlives this function; it is deleted when the app's context is destroyed.
    QTemporaryDir *dataDir = new QTemporaryDir;
    dataDir->setAutoRemove(true);
    AppConfig config = standin->clientConfig(dataDir->path());
    // The proxies' TLS certificate, as the settings would name it.
    config.trustedCertificate = TestCertificates::certificate();
    // Both the REST and legacy clients get the idle limit.
    config.restTimeoutMs = idleMs;
    config.legacyTimeoutMs = idleMs;
    app = std::make_unique<TestApp>(config);
    // Points the config at the plain proxies before any call; each row switches it again.
    useTransport(FaultProxy::Transport::Plain);
    connect(app->context.get(), &QObject::destroyed, [dataDir] { delete dataDir; });
    // A token in the store: the REST client sends it, and no other origin may see it.
    LocalStorage::setValue(SessionStore::tokenKey, QStringLiteral("the-user-token"));

    // A 4000 ms deadline and a 512 KiB answer cap for the HttpClient calls of every row.
    HttpClient::setLimits({deadlineMs, answerCap});

    // Clients are built inside the call, at each run, so a call made after useTransport goes
    // through the proxies that config names; path, method and fields are captured by value.
    auto rest = [](const char *path, const QByteArray &method, FormFields fields = {}) {
        return [path, method, fields](std::function<void(Outcome)> done) {
            auto back = [done](HttpResult r) { done(ofResult<RestEnvelope>(r)); };
            if (method == "GET")
                ApiService().get(QString::fromLatin1(path), nullptr, back);
            else
                ApiService().post(QString::fromLatin1(path), fields, nullptr, back);
        };
    };
    auto legacy = [](const char *action, FormFields fields = {}) {
        return [action, fields](std::function<void(Outcome)> done) {
            ActionApi().postData(ActionApi::actionFields(QString::fromLatin1(action), fields), nullptr,
                [done](ActionResult r) { done(ofLegacy(r)); });
        };
    };
    // Form fields for the POST endpoints; the password here is one of the secrets the log check
    // looks for.
    const FormFields login {{"email", QStringLiteral("inactive@example.com")}, {"uuid", QStringLiteral("device-1")}};
    const FormFields verify {{"code", QStringLiteral("000000")}, {"email", QStringLiteral("inactive@example.com")}};
    const FormFields registration {{"name", QStringLiteral("Fault")}, {"username", QStringLiteral("fault")},
        {"email", QStringLiteral("active@example.com")}, {"mobile", QStringLiteral("0599000009")},
        {"phone", QStringLiteral("0599000009")}, {"password", QStringLiteral("pw-123456")},
        {"city", QStringLiteral("Ramallah")}};
    const FormFields pay {{"plan_id", FormValue(qint64(1))}, {"code", QStringLiteral("RUVO-DEMO-2026")},
        {"payment_details", QStringLiteral("coupon")}, {"type", QStringLiteral("coupon")}};
    // All four legacy actions share this path, so the POST count for it is four.
    const QByteArray app_php = "/new-api/App.php";
    endpoints = {
        {"profile", Family::Rest, "GET", "/api/users/auth/profile", rest("users/auth/profile", "GET")},
        {"plans", Family::Rest, "GET", "/api/users/auth/plans", rest("users/auth/plans", "GET")},
        {"settings", Family::Rest, "GET", "/api/admins/settings", rest("admins/settings", "GET")},
        {"login", Family::Rest, "POST", "/api/users/auth/login", rest("users/auth/login", "POST", login)},
        {"verify", Family::Rest, "POST", "/api/users/auth/verify-email-code",
            rest("users/auth/verify-email-code", "POST", verify)},
        {"register", Family::Rest, "POST", "/api/users/auth/register",
            rest("users/auth/register", "POST", registration)},
        {"pay", Family::Rest, "POST", "/api/users/auth/pay", rest("users/auth/pay", "POST", pay)},
        {"ListClasses", Family::Legacy, "POST", app_php, legacy("ListClasses")},
        {"RegPush", Family::Legacy, "POST", app_php,
            legacy("RegPush", {{"uuid", QStringLiteral("device-1")}, {"platform", QStringLiteral("linux")}})},
        {"ListUserBooks", Family::Legacy, "POST", app_php,
            legacy("ListUserBooks", {{"id", QStringLiteral("1")}, {"token", config.booksToken}})},
        {"Page", Family::Legacy, "POST", app_php, legacy("Page", {{"page", QStringLiteral("1")}})},
        {"contact", Family::Contact, "POST", "/api/v1/contacts",
            [](std::function<void(Outcome)> done) {
                // The contact call goes through HttpClient directly and accepts 200 to 299 only:
                // 200 is the lowest accepted status and 300 the first refused.
                HttpOptions options;
                options.baseUrl = AppConfig::current().contactUrl;
                options.lowestAcceptedStatus = 200;
                options.firstRefusedStatus = 300;
                options.connectTimeoutMs = idleMs;
                options.receiveTimeoutMs = idleMs;
                HttpClient::post(options, QString(),
                    R"({"name":"n","phone_number":"0599000001","email":"a@b.c","Details":"hello"})",
                    "application/json; charset=utf-8", nullptr,
                    [done](HttpResult r) { done(ofResult<RestEnvelope>(r)); });
            }},
        {"initialize", Family::Gateway, "POST", "/transaction/initialize",
            [this](std::function<void(Outcome)> done) {
                // Base and secret are read when the call runs, so the gateway call also follows
                // the current transport.
                LahzaGateway::initialize(AppConfig::current().gatewayBase, secretKey,
                    {QStringLiteral("inactive@example.com"), QStringLiteral("2"), 2000, 1}, nullptr,
                    [done](HttpResult r) { done(ofResult<GatewayEnvelope>(r)); });
            }},
    };
}

void TestFaultMatrix::cleanupTestCase()
{
    app.reset();
    service = gateway = nullptr;
    plainService.reset();
    plainGateway.reset();
    tlsService.reset();
    tlsGateway.reset();
    standin.reset();
}

void TestFaultMatrix::useTransport(FaultProxy::Transport transport)
{
    const bool tls = transport == FaultProxy::Transport::Tls;
    service = tls ? tlsService.get() : plainService.get();
    gateway = tls ? tlsGateway.get() : plainGateway.get();
    // Copies the current config, repoints the REST, legacy, contact and gateway addresses at the
    // chosen proxies, and installs it; contact and legacy share the service proxy.
    AppConfig config = AppConfig::current();
    config.apiBaseUrl = service->url("/api/");
    config.legacyUrl = service->url("/new-api/App.php");
    config.contactUrl = service->url("/api/v1/contacts");
    config.gatewayBase = gateway->url("/");
    AppConfig::setCurrent(config);
}

// Every endpoint called at once; the outcomes in endpoint order.
QList<Outcome> TestFaultMatrix::runRound()
{
    // One slot per endpoint, filled by its callback; every call starts before any waiting, so they
    // run at the same time on pooled connections.
    QList<std::optional<Outcome>> outcomes(endpoints.size());
    for (qsizetype i = 0; i < endpoints.size(); ++i)
        endpoints[i].call([&outcomes, i](Outcome o) { outcomes[i] = o; });
    // Waits up to 60 s for every slot to be filled.
    const bool allDone = QTest::qWaitFor(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.has_value(); }); },
        60000);
    QList<Outcome> out;
    for (const auto &o : outcomes)
        out.append(o.value_or(Outcome::Other));
    if (!allDone)
        qWarning("some calls never completed");
    return out;
}

using Expected = QMap<Family, Outcome>;
// Registered so QFETCH can carry these column types.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(FaultProxy::Transport)
Q_DECLARE_METATYPE(Expected)

void TestFaultMatrix::matrix_data()
{
    QTest::addColumn<FaultProxy::Transport>("transport");
    QTest::addColumn<Fault>("fault");
    // What each family of client hands over: REST hands every status up to 500
    // to its caller; the legacy client yields no value for a status outside
    // 2xx, and a time-out is a connection failure to it; the contact and
    // gateway clients fail on them.
    QTest::addColumn<Expected>("expected");
    using O = Outcome;
    // all gives one outcome to every family; split gives REST and legacy their own and one shared
    // outcome to contact and gateway.
    auto all = [](O o) {
        return Expected {{Family::Rest, o}, {Family::Legacy, o}, {Family::Contact, o}, {Family::Gateway, o}};
    };
    auto split = [](O rest, O legacy, O others) {
        return Expected {
            {Family::Rest, rest}, {Family::Legacy, legacy}, {Family::Contact, others}, {Family::Gateway, others}};
    };
    using T = FaultProxy::Transport;
    for (const T transport : {T::Plain, T::Tls}) {
        const char *prefix = transport == T::Tls ? "TLS" : "plain";
        // Each row name carries the transport, for example "TLS: 503".
        const auto row
            = [&](const char *name) -> QTestData & { return QTest::addRow("%s: %s", prefix, name) << transport; };
        // First, so that every later row also shows that the cookie never went back.
        row("Set-Cookie") << Fault::SetCookie << all(O::Envelope);
        row("refused") << Fault::Refused << all(O::Connection);
        row("dropped after the service acted") << Fault::DroppedAfterService << all(O::Connection);
        // A 500 with HTML reaches the REST caller as a response it cannot read, gives the legacy
        // client no value, and fails contact and gateway with a Status failure.
        row("500 HTML") << Fault::Html500 << split(O::Unreadable, O::NoValue, O::Status);
        row("503") << Fault::Unavailable503 << split(O::Status, O::NoValue, O::Status);
        row("not JSON") << Fault::NotJson << all(O::Unreadable);
        row("wrong types") << Fault::WrongTypes << all(O::Unreadable);
        row("truncated") << Fault::Truncated << all(O::Connection);
        row("silence past the deadline") << Fault::Silence << split(O::Timeout, O::Connection, O::Timeout);
        row("slow drip") << Fault::SlowDrip << split(O::Timeout, O::Connection, O::Timeout);
        // Past answerCap every client but the legacy one fails as TooLarge; the legacy client
        // yields no value.
        row("oversized") << Fault::Oversized << split(O::TooLarge, O::NoValue, O::TooLarge);
        // Ends as soon as it inflates past the bound, not at the deadline (a time-out).
        row("gzip bomb") << Fault::GzipBomb << all(O::Undecodable);
        // A redirect is not followed, so the 3xx itself is the answer each family judges.
        row("redirect same origin") << Fault::RedirectSameOrigin << split(O::Unreadable, O::NoValue, O::Status);
        row("redirect cross origin") << Fault::RedirectCrossOrigin << split(O::Unreadable, O::NoValue, O::Status);
        // A pooled connection dies under a request the service took: a GET is
        // sent again on a new connection, a POST never (it fails).
        row("closes a reused connection") << Fault::ClosesReusedConnection << all(O::Envelope);
        row("reset mid-answer") << Fault::ResetMidAnswer << all(O::Connection);
    }
}

void TestFaultMatrix::matrix()
{
    QFETCH(FaultProxy::Transport, transport);
    QFETCH(Fault, fault);
    QFETCH(Expected, expected);
    useTransport(transport);
    // Primes pooled connections with a clean round in which every endpoint must read its envelope.
    if (fault == Fault::ClosesReusedConnection) {
        // Connections to reuse: a round that leaves them open and idle.
        service->setFault(Fault::None);
        gateway->setFault(Fault::None);
        QCOMPARE(runRound().count(Outcome::Envelope), endpoints.size());
    }
    // Clears what the proxies recorded, so later checks see only this row's round.
    service->clear();
    gateway->clear();
    service->setFault(fault);
    gateway->setFault(fault);

    QElapsedTimer clock;
    clock.start();
    // Turns on every ruvo.* category, debug included, for this round only; LogCapture collects the
    // output and the rules are reset afterwards.
    QLoggingCategory::setFilterRules(QStringLiteral("ruvo.*=true"));
    LogCapture log;
    const QList<Outcome> outcomes = runRound();
    const qint64 elapsed = clock.elapsed();
    // Searched for the user token, gateway secret, legacy key, books token and password; a leak is
    // reported by its first four characters only.
    const QString logged = log.text();
    QLoggingCategory::setFilterRules(QString());
    // Whatever the network did, the log at debug level holds no secret.
    for (const QString &secret : {QStringLiteral("the-user-token"), secretKey, AppConfig::current().legacyKey,
             AppConfig::current().booksToken, QStringLiteral("pw-123456")})
        QVERIFY2(!logged.contains(secret), qPrintable(QStringLiteral("a secret reached the log: ") + secret.left(4)));
    // Shows logging was on, so an empty log cannot pass the secret check.
    QVERIFY(logged.contains(QStringLiteral("*** Request ***")));
    // Faults are lifted before the remaining checks and the cookie round.
    service->setFault(Fault::None);
    gateway->setFault(Fault::None);

    QStringList wrong;
    for (qsizetype i = 0; i < endpoints.size(); ++i) {
        const Outcome want = expected.value(endpoints[i].family);
        // A POST that found its pooled connection closed fails: its body
        // may have gone out, and it is not sent again.
        const bool postOnClosedConnection = fault == Fault::ClosesReusedConnection && endpoints[i].method == "POST"
            && (outcomes[i] == Outcome::Connection
                || (endpoints[i].family == Family::Legacy && outcomes[i] == Outcome::NoValue));
        // A mismatch is excused only for such a POST; any other differing outcome is listed with
        // the endpoint's name.
        if (outcomes[i] != want && !postOnClosedConnection)
            wrong += QStringLiteral("%1: %2, expected %3").arg(endpoints[i].name, name(outcomes[i]), name(want));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    if (fault == Fault::ClosesReusedConnection) {
        // The fault proves nothing unless some request actually went out on a reused connection;
        // the counts are also logged.
        QVERIFY2(service->reusedRequests() > 0, "no request went out on a pooled connection");
        qInfo("requests on a pooled connection: %d; failed: %d", service->reusedRequests(),
            int(outcomes.count(Outcome::Connection) + outcomes.count(Outcome::NoValue)));
    }
    // Bounded in time whatever the server does (generous: the machine is shared).
    QVERIFY2(elapsed < 30000, qPrintable(QString::number(elapsed)));

    // A POST reached the service at most once per call: nothing was sent again.
    QMap<QByteArray, int> posted;
    // POST calls per path: four for App.php, one for each other POST endpoint.
    for (const Endpoint &e : endpoints) {
        if (e.method == "POST")
            ++posted[e.path];
    }
    for (auto it = posted.cbegin(); it != posted.cend(); ++it) {
        // Only the gateway path goes through the gateway proxy; every other path goes through the
        // service proxy.
        const FaultProxy &proxy = it.key() == "/transaction/initialize" ? *gateway : *service;
        // Requests the proxy passed upstream for the path; more than the calls made would mean a
        // POST was sent again.
        const int forwarded = proxy.forwarded(it.key());
        QVERIFY2(forwarded <= it.value(),
            qPrintable(QStringLiteral("%1 reached the service %2 times for %3 calls")
                           .arg(QString::fromLatin1(it.key()))
                           .arg(forwarded)
                           .arg(it.value())));
    }
    // Redirects are not followed, on this origin or another.
    for (const auto &seen : service->seen())
        QVERIFY2(seen.path != "/elsewhere", "a same-origin redirect was followed");
    QVERIFY2(otherOrigin->received().isEmpty(), "a cross-origin redirect was followed");

    // A second round after cookies were offered, in which every call must still read its envelope.
    if (fault == Fault::SetCookie) {
        // The cookies just offered come back on no later call.
        service->clear();
        gateway->clear();
        const QList<Outcome> again = runRound();
        QCOMPARE(again.count(Outcome::Envelope), endpoints.size());
    }
    // Both proxies' recorded requests, which for the SetCookie row include the second round.
    for (const FaultProxy *proxy : {service, gateway}) {
        for (const auto &seen : proxy->seen())
            QVERIFY2(!seen.hasHeader("cookie"), seen.head.constData());
    }
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
