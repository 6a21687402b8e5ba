// In-process tests of what the client reads: the JSON types of the answers,
// the book pages and covers, code attempts, and fault injection.
#include "standin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Holds what a finished reply carried, copied out before the reply is deleted; json() and array()
// parse the body on every call and give an empty object or array when the body is not JSON of that
// kind.
struct Reply
{
    // Stays 0 when no HTTP status arrived, for instance when the wait in finish() ran out or the
    // connection was dropped.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    // finish() lowers the names, so lookups such as "etag" work whatever case the server wrote; a
    // repeated header keeps only its last value.
    QMap<QByteArray, QByteArray> headers; // lower-case names
    const QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    const QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

Reply finish(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A ten-second ceiling: when it fires first, the reply is read as it stands, usually with
    // status 0. The loop is the timer's context, so a timer still pending after return never calls
    // into a destroyed loop.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
    for (const auto &h : reply->rawHeaderPairs())
        r.headers.insert(h.first.toLower(), h.second);
    // Deferred deletion; it also frees a multipart body that post() parented to this reply.
    reply->deleteLater();
    return r;
}

} // namespace

// Every slot talks to one StandIn started once over one temporary folder, so accounts, codes,
// tokens and counters persist from slot to slot. Tests that read counters therefore compare before
// and after instead of absolute values.
class ApiTests : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once, before the other slots, which then run in the order declared below.
    void initTestCase();
    void signInAnswerTypes();
    void catalogueAnswerTypes();
    void plansAndSettingsTypes();
    void codeAttemptsAreLimited();
    void codeVerifiesOnlyItsOwnToken_data();
    void codeVerifiesOnlyItsOwnToken();
    void bookPage();
    void coverIsCachedAndCounted();
    void coverAnswersConditionalRequests_data();
    void coverAnswersConditionalRequests();
    void notModifiedOnTheWire();
    void oddPathsAreCountedByRoute();
    void faults_data();
    void faults();
    void faultRouteNeedsTheFlag();
    void storeHeldElsewhereIsBusyNotAnAnswer();

private:
    Reply get(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    Reply post(const QString &url, const QList<QPair<QString, QString>> &fields, const QByteArray &bearer = {});
    Reply legacy(const QList<QPair<QString, QString>> &fields);
    QString signIn(const QString &email); // returns a verified token

    // Declared before m_standIn, so it is built first and destroyed last: the server stops before
    // its data folder is removed.
    QTemporaryDir m_dir;
    StandIn m_standIn;
    QNetworkAccessManager m_nam;
    QMap<QString, QString> m_settings;
    QString m_origin;
    QString m_api;
};

Reply ApiTests::get(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest req {QUrl(url)};
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    return finish(m_nam.get(req));
}

// Sends each field as its own form-data part with a UTF-8 body, in the order given; repeated names
// are all sent.
Reply ApiTests::post(const QString &url, const QList<QPair<QString, QString>> &fields, const QByteArray &bearer)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    QNetworkRequest req {QUrl(url)};
    // An empty bearer sends no Authorization header at all, which codeVerifiesOnlyItsOwnToken uses
    // to verify without a token.
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply *reply = m_nam.post(req, multi);
    // Parented only once the reply exists, so the multipart outlives the upload and goes with the
    // reply's deleteLater in finish().
    multi->setParent(reply);
    return finish(reply);
}

// The caller's fields come first, then "auth" with RUVO_LEGACY_KEY, posted to RUVO_LEGACY_URL.
Reply ApiTests::legacy(const QList<QPair<QString, QString>> &fields)
{
    auto all = fields;
    all.append({"auth", m_settings.value("RUVO_LEGACY_KEY")});
    return post(m_settings.value("RUVO_LEGACY_URL"), all);
}

// Logs in, which issues a token and a mail with a code, reads the code from the dev outbox and
// verifies it. It returns the login's token, not anything from the verify answer. It needs at
// least one mail in the outbox for the address.
QString ApiTests::signIn(const QString &email)
{
    const Reply login = post(m_api + "users/auth/login", {{"email", email}, {"uuid", "api-test"}});
    const QString token = login.json()["data"]["access_token"].toString();
    // Percent-encoded so '@' or '+' in an address reach the outbox query intact.
    const QJsonArray mails = get(m_origin + "/dev/outbox?email=" + QUrl::toPercentEncoding(email)).array();
    // The last mail is taken as the one sent by the login just made.
    const QString code = mails.last()["code"].toString();
    post(m_api + "users/auth/verify-email-code", {{"code", code}, {"email", email}});
    return token;
}

void ApiTests::initTestCase()
{
    StandInOptions options;
    options.port = 0;
    options.gatewayPort = 0;
    options.dataDir = m_dir.path();
    options.quiet = true;
    options.faults = true;
    QString error;
    QVERIFY2(m_standIn.start(options, &error), qPrintable(error));
    for (const auto &[name, value] : m_standIn.clientSettings())
        m_settings.insert(name, value);
    m_origin = QStringLiteral("http://127.0.0.1:%1").arg(m_standIn.port());
    m_api = m_settings.value("RUVO_API_BASE_URL");
    // The base URL handed to the client must point back at this very server.
    QCOMPARE(m_api, m_origin + "/api/");
}

void ApiTests::signInAnswerTypes()
{
    // The spaces around the address must be trimmed: the profile later reports the bare address.
    const Reply login = post(m_api + "users/auth/login", {{"email", "  active@example.com "}, {"uuid", "x"}});
    QCOMPARE(login.status, 200);
    const QJsonObject data = login.json()["data"].toObject();
    QVERIFY(data["access_token"].isString());
    // 64 characters; codeAttemptsAreLimited checks signIn's token the same way.
    QCOMPARE(data["access_token"].toString().size(), 64);
    QVERIFY(data["token_type"].isString());
    QVERIFY(data["expires_in"].isDouble());
    // "data" is also read as the registration error lists: none of their
    // names may appear there unless as an array.
    for (const char *name : {"username", "mobile", "email", "phone"})
        QVERIFY2(!data.contains(QLatin1String(name)), name);

    const QJsonObject user = data["user"].toObject();
    QVERIFY(user["id"].isDouble());
    QCOMPARE(user["active"].toInt(-1), 1);
    for (const char *name : {"username", "name", "email", "mobile", "phone", "city", "add_date"})
        QVERIFY2(user[QLatin1String(name)].isString(), name);
    QVERIFY(user["token"].isNull() || user["token"].isString());
    // Integers are written without a fraction.
    QVERIFY(login.body.contains("\"active\":1,") || login.body.contains("\"active\":1}"));
    // Matches a digit run followed by a dot, for example "expires_in":3600.0, in any of the three
    // integer fields.
    QVERIFY(!QRegularExpression("\"(id|active|expires_in)\":\\d+\\.").match(QString::fromUtf8(login.body)).hasMatch());

    // A second sign-in for the same address, this time verified, so the profile answers 200.
    const QString token = signIn("active@example.com");
    const Reply profile = get(m_api + "users/auth/profile", {{"Authorization", "Bearer " + token.toUtf8()}});
    QCOMPARE(profile.status, 200);
    QCOMPARE(profile.json()["success"].toBool(), true);
    QCOMPARE(profile.json()["data"]["email"].toString(), QString("active@example.com"));
    QVERIFY(profile.json()["data"]["active"].isDouble());
}

void ApiTests::catalogueAnswerTypes()
{
    const QJsonObject classes = legacy({{"Action", "ListClasses"}}).json();
    QCOMPARE(classes["status"].toString(), QString("success"));
    const QJsonArray list = classes["classes"].toArray();
    QVERIFY(list.size() >= 6);
    for (const QJsonValue &c : list) {
        QVERIFY(c["id"].isString());
        QVERIFY(c["title"].isString());
    }
    QVERIFY(classes["teachers"].isArray());

    // Counts classes whose second semester is empty; exactly one class may have none, and every
    // non-empty semester holds 3 to 8 books.
    int emptySecond = 0;
    for (const QJsonValue &c : list) {
        const QJsonObject books = legacy(
            {{"Action", "ListUserBooks"}, {"id", c["id"].toString()}, {"token", m_settings.value("RUVO_BOOKS_TOKEN")}})
                                      .json();
        QCOMPARE(books["status"].toString(), QString("success"));
        const QJsonArray first = books["data"]["first"].toArray();
        const QJsonArray second = books["data"]["second"].toArray();
        QVERIFY(books["data"]["second"].isArray());
        QVERIFY(first.size() >= 3 && first.size() <= 8);
        QVERIFY(second.isEmpty() || (second.size() >= 3 && second.size() <= 8));
        emptySecond += second.isEmpty();
        for (const QJsonArray &semester : {first, second}) {
            for (const QJsonValue &b : semester) {
                for (const char *key : {"id", "url", "title", "class", "semeter", "img"})
                    QVERIFY2(b[QLatin1String(key)].isString(), key);
                QVERIFY(b["name"].isString() || b["name"].isNull());
                QVERIFY(b["url"].toString().startsWith(m_origin + "/books/"));
                QVERIFY(b["img"].toString().startsWith(m_origin + "/covers/"));
                QCOMPARE(b["class"].toString(), c["id"].toString());
            }
        }
    }
    QCOMPARE(emptySecond, 1);

    // The page fields, "active" included, must all be strings.
    const QJsonObject page = legacy({{"Action", "Page"}, {"page", "1"}}).json();
    QCOMPARE(page["status"].toString(), QString("success"));
    for (const char *key : {"id", "title", "content", "added_by", "date", "image", "active"})
        QVERIFY2(page["page"][QLatin1String(key)].isString(), key);
    // Markup escaped as character references, so the text is read twice.
    QVERIFY(page["page"]["content"].toString().startsWith("&lt;p&gt;"));

    // RegPush succeeds and an unknown action must not; a QJsonValue compared with a string literal
    // is equal only when it is that string.
    QVERIFY(legacy({{"Action", "RegPush"}, {"uuid", "u-1"}, {"platform", "ios"}}).json()["status"] == "success");
    QVERIFY(legacy({{"Action", "NoSuchAction"}}).json()["status"] != "success");
}

void ApiTests::plansAndSettingsTypes()
{
    // Three plans; each key is checked for its JSON type, numbers and strings apart.
    const Reply plans = get(m_api + "users/auth/plans");
    const QJsonArray list = plans.json()["data"].toArray();
    QCOMPARE(list.size(), 3);
    bool has150 = false;
    for (const QJsonValue &p : list) {
        for (const char *key : {"id", "price", "signup_fee", "trial_period", "grace_period", "invoice_period", "tier"})
            QVERIFY2(p[QLatin1String(key)].isDouble(), key);
        for (const char *key : {"tag", "name", "description", "currency", "trial_interval", "trial_mode",
                 "grace_interval", "invoice_interval", "created_at", "updated_at"})
            QVERIFY2(p[QLatin1String(key)].isString(), key);
        QVERIFY(p["is_active"].isBool());
        // "deleted_at" must be present as a key whatever its value, hence contains() and not a
        // type check.
        QVERIFY(p.toObject().contains("deleted_at"));
        has150 |= p["price"].toInt() == 150;
    }
    QVERIFY(has150);
    // As with "active", the raw body shows 150 written as an integer.
    QVERIFY(plans.body.contains("\"price\":150,"));

    const QJsonObject settings = get(m_api + "admins/settings").json();
    QCOMPARE(settings["success"].toBool(), true);
    QVERIFY(!settings["data"]["public_key"].toString().isEmpty());
    QVERIFY(!settings["data"]["secret_key"].toString().isEmpty());
}

// The sixth attempt uses the right code and is refused, so five wrong ones are enough to use up a
// code.
void ApiTests::codeAttemptsAreLimited()
{
    const QString email = "inactive@example.com";
    QVERIFY(post(m_api + "users/auth/login", {{"email", email}, {"uuid", "x"}}).json()["success"].toBool());
    const QString code
        = get(m_origin + "/dev/outbox?email=" + QUrl::toPercentEncoding(email)).array().last()["code"].toString();
    // The right code plus one, modulo a million, padded to six digits: 123456 gives "123457" and
    // 999999 gives "000000", so it never equals the right code.
    const QString wrong = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(post(m_api + "users/auth/verify-email-code", {{"code", wrong}, {"email", email}})
                     .json()["success"]
                     .toBool(),
            false);
    // Used up: even the right code is refused now.
    QCOMPARE(
        post(m_api + "users/auth/verify-email-code", {{"code", code}, {"email", email}}).json()["success"].toBool(),
        false);
    // A new sign-in sends a new code that works.
    QCOMPARE(signIn(email).size(), 64);
}

// A stranger who asks for a sign-in with someone else's address gets a
// token; it must stay unusable when the owner signs in and verifies.
void ApiTests::codeVerifiesOnlyItsOwnToken_data()
{
    // When the stranger signs in first, the owner's login is the last one and its mail holds the
    // code that is read.
    QTest::addColumn<bool>("strangerFirst"); // else the owner signs in first
    QTest::addColumn<bool>("ownerSendsToken"); // with the verification, as the client does
    QTest::newRow("stranger first, token sent") << true << true;
    QTest::newRow("stranger first, no token sent") << true << false;
    QTest::newRow("owner first, token sent") << false << true;
}

// Two logins for one address: whichever code is verified, only the owner's token may become
// usable. With no token sent, the latest login's token is the one that becomes usable. In the
// owner-first row, the owner's token is usable because it is sent with the code. A token of
// another account sent with the code changes nothing for that account.
void ApiTests::codeVerifiesOnlyItsOwnToken()
{
    QFETCH(bool, strangerFirst);
    QFETCH(bool, ownerSendsToken);
    const QString email = "inactive@example.com";
    auto login = [&] {
        return post(m_api + "users/auth/login", {{"email", email}, {"uuid", "x"}})
            .json()["data"]["access_token"]
            .toString()
            .toUtf8();
    };
    auto profileStatus = [&](const QByteArray &token) {
        return get(m_api + "users/auth/profile", {{"Authorization", "Bearer " + token}}).status;
    };
    QByteArray stranger;
    QByteArray owner;
    if (strangerFirst) {
        stranger = login();
        owner = login();
    } else {
        owner = login();
        stranger = login(); // the owner gets a second mail and enters that code
    }
    // Before any verification, neither pending token opens the profile.
    QCOMPARE(profileStatus(stranger), 401);
    QCOMPARE(profileStatus(owner), 401);
    const QString code
        = get(m_origin + "/dev/outbox?email=" + QUrl::toPercentEncoding(email)).array().last()["code"].toString();
    // Without a token, post() leaves out the Authorization header.
    const Reply verified = post(m_api + "users/auth/verify-email-code", {{"code", code}, {"email", email}},
        ownerSendsToken ? owner : QByteArray());
    QCOMPARE(verified.json()["success"].toBool(), true);

    QCOMPARE(profileStatus(owner), 200);
    QCOMPARE(profileStatus(stranger), 401);
    // A token of another account sent with the code is not made usable.
    const QByteArray other = post(m_api + "users/auth/login", {{"email", "active@example.com"}, {"uuid", "x"}})
                                 .json()["data"]["access_token"]
                                 .toString()
                                 .toUtf8();
    // A third login for the inactive address; its mail is now the newest, so code2 belongs to it.
    const QByteArray second = login();
    const QString code2
        = get(m_origin + "/dev/outbox?email=" + QUrl::toPercentEncoding(email)).array().last()["code"].toString();
    QCOMPARE(post(m_api + "users/auth/verify-email-code", {{"code", code2}, {"email", email}}, other)
                 .json()["success"]
                 .toBool(),
        true);
    // The active account's unverified token stays refused even though it came with a good code.
    QCOMPARE(profileStatus(other), 401);
    QCOMPARE(profileStatus(second), 200); // the token the code was sent for
    QCOMPARE(profileStatus(stranger), 401);
}

void ApiTests::bookPage()
{
    const Reply page = get(m_origin + "/books/1");
    QCOMPARE(page.status, 200);
    QVERIFY(page.headers.value("content-type").startsWith("text/html"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains("<html dir=\"rtl\" lang=\"ar\">"));
    const qsizetype script = html.indexOf("<script>");
    QVERIFY(script > 0);
    // Skips the 8 characters of "<script>", trims and keeps the text up to the first newline, so
    // both calls must be on the script's first line.
    const QString firstLine = html.mid(script + 8).trimmed().section('\n', 0, 0);
    QVERIFY2(firstLine.contains("window.MixinContext.getContext()"), qPrintable(firstLine));
    QVERIFY(firstLine.contains("prompt('init')"));
    QVERIFY(html.contains("id=\"context\""));
    QVERIFY(html.contains("id=\"prompt\""));
    QCOMPARE(get(m_origin + "/books/99999").status, 404);
}

// Three fetches of one cover, including the 304, all count under its exact path. Zero-padded ids
// are refused for covers and books alike, so each id has a single address.
void ApiTests::coverIsCachedAndCounted()
{
    const QString path = "/covers/2.png";
    const Reply first = get(m_origin + path);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.headers.value("content-type"), QByteArray("image/png"));
    // The eight-byte PNG signature.
    QVERIFY(first.body.startsWith("\x89PNG\r\n\x1a\n"));
    QVERIFY(first.headers.value("cache-control").contains("max-age="));
    QVERIFY(!first.headers.value("last-modified").isEmpty());
    const QByteArray etag = first.headers.value("etag");
    QVERIFY(!etag.isEmpty());

    const Reply again = get(m_origin + path, {{"If-None-Match", etag}});
    QCOMPARE(again.status, 304);
    QVERIFY(again.body.isEmpty());
    // A repeat fetch gives identical bytes, so the picture is made once and kept.
    QCOMPARE(get(m_origin + path).body, first.body); // generated once, same bytes

    const QJsonObject stats = get(m_origin + "/dev/stats").json();
    // First fetch, the conditional 304 and the plain repeat: 3.
    QCOMPARE(stats["covers"][path].toInt(), 3);
    QCOMPARE(get(m_origin + "/covers/99999.png").status, 404);
    // Only the address the catalogue hands out: no second picture for 002.
    QCOMPARE(get(m_origin + "/covers/002.png").status, 404);
    QCOMPARE(get(m_origin + "/books/002").status, 404);
}

// An empty cell sends no header; otherwise the placeholders are replaced in the test itself with
// this cover's own values.
void ApiTests::coverAnswersConditionalRequests_data()
{
    // {etag} and {date} stand for the cover's own ETag and Last-Modified.
    QTest::addColumn<QByteArray>("ifNoneMatch"); // empty: not sent
    QTest::addColumn<QByteArray>("ifModifiedSince");
    QTest::addColumn<int>("status");
    QTest::newRow("its tag") << QByteArray("{etag}") << QByteArray() << 304;
    QTest::newRow("its tag, weak") << QByteArray("W/{etag}") << QByteArray() << 304;
    QTest::newRow("its tag in a list") << QByteArray("\"0000\", {etag}") << QByteArray() << 304;
    QTest::newRow("any tag") << QByteArray("*") << QByteArray() << 304;
    QTest::newRow("another tag") << QByteArray("\"0000\"") << QByteArray() << 200;
    // When If-None-Match is present, a matching If-Modified-Since is not enough for a 304.
    QTest::newRow("another tag beats its date") << QByteArray("\"0000\"") << QByteArray("{date}") << 200;
    QTest::newRow("its date") << QByteArray() << QByteArray("{date}") << 304;
    QTest::newRow("an earlier date") << QByteArray() << QByteArray("Mon, 01 Jan 2001 00:00:00 GMT") << 200;
    // A date that does not parse is ignored, leaving a plain 200.
    QTest::newRow("not a date") << QByteArray() << QByteArray("yesterday") << 200;
}

void ApiTests::coverAnswersConditionalRequests()
{
    QFETCH(QByteArray, ifNoneMatch);
    QFETCH(QByteArray, ifModifiedSince);
    QFETCH(int, status);
    const QString url = m_origin + "/covers/3.png";
    const Reply first = get(url);
    QCOMPARE(first.status, 200);
    const QByteArray etag = first.headers.value("etag");
    // A strong tag: quoted and not empty, with no W/ prefix.
    QVERIFY(etag.startsWith('"') && etag.endsWith('"') && etag.size() > 2); // strong
    QCOMPARE(first.headers.value("cache-control"), QByteArray("public, max-age=86400"));
    QList<QPair<QByteArray, QByteArray>> conditions;
    // Takes the value by copy, because QByteArray::replace changes it in place; "W/{etag}" turns
    // into W/ followed by the quoted tag.
    const auto fill = [&](QByteArray value) {
        return value.replace("{etag}", etag).replace("{date}", first.headers.value("last-modified"));
    };
    if (!ifNoneMatch.isEmpty())
        conditions.append({"If-None-Match", fill(ifNoneMatch)});
    if (!ifModifiedSince.isEmpty())
        conditions.append({"If-Modified-Since", fill(ifModifiedSince)});

    const Reply again = get(url, conditions);
    QCOMPARE(again.status, status);
    // A 304 carries no body; a 200 resends the same bytes.
    QCOMPARE(again.body, status == 304 ? QByteArray() : first.body);
    // Both answers repeat the validators and caching policy.
    QCOMPARE(again.headers.value("etag"), etag);
    QCOMPARE(again.headers.value("cache-control"), first.headers.value("cache-control"));
}

// A 304 carries the validators and no body: no Content-Length, nothing after the head.
void ApiTests::notModifiedOnTheWire()
{
    const QByteArray etag = get(m_origin + "/covers/4.png").headers.value("etag");
    QVERIFY(!etag.isEmpty());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_standIn.port());
    QVERIFY(socket.waitForConnected(5000));
    // A raw request, so the framing of the answer can be seen byte for byte. "Connection: close"
    // makes the server close afterwards, which ends the wait below.
    socket.write(
        "GET /covers/4.png HTTP/1.1\r\nHost: 127.0.0.1\r\nIf-None-Match: " + etag + "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // The server runs on this thread: wait while running the event loop.
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState), 5000);
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 304 Not Modified\r\n"), answer.constData());
    QVERIFY2(answer.endsWith("\r\n\r\n"), answer.constData());
    // A single blank line, and it is the last thing sent: only a head.
    QCOMPARE(answer.count("\r\n\r\n"), 1);
    // Lowered so header names match whatever case they were sent in; the tag is lowered too so it
    // still compares equal.
    const QByteArray head = answer.toLower();
    QVERIFY(!head.contains("content-length"));
    QVERIFY(!head.contains("content-type"));
    QVERIFY(head.contains("\r\netag: " + etag.toLower() + "\r\n"));
    QVERIFY(head.contains("\r\ncache-control: public, max-age=86400\r\n"));
}

// Paths that name nothing are counted under their route (or none), never
// one by one, so that the counters stay small.
void ApiTests::oddPathsAreCountedByRoute()
{
    // Each round makes three 404s: one unrouted path, and two cover paths, such as
    // /covers/900000.png and /covers/01.png for round 0. After 50 rounds that is +50 under "(no
    // route)" and +100 under the cover route.
    const QJsonObject before = get(m_origin + "/dev/stats").json();
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(get(m_origin + QStringLiteral("/no/such/path/%1").arg(i)).status, 404);
        QCOMPARE(get(m_origin + QStringLiteral("/covers/%1.png").arg(900000 + i)).status, 404);
        QCOMPARE(get(m_origin + QStringLiteral("/covers/0%1.png").arg(i + 1)).status, 404);
    }
    const QJsonObject after = get(m_origin + "/dev/stats").json();
    for (const QString &path : after["requests"].toObject().keys())
        QVERIFY2(before["requests"].toObject().contains(path) || path == "/dev/stats", qPrintable(path));
    // Cover counters are per existing cover, so none of the 404s may add or change an entry.
    QCOMPARE(after["covers"].toObject(), before["covers"].toObject());
    const QJsonObject routes = after["routes"].toObject();
    QCOMPARE(routes["(no route)"].toInt() - before["routes"]["(no route)"].toInt(), 50);
    QCOMPARE(routes["/covers/(\\d+)\\.png"].toInt() - before["routes"]["/covers/(\\d+)\\.png"].toInt(), 100);
}

void ApiTests::faults_data()
{
    QTest::addColumn<QByteArray>("fault");
    // Rows with 0 expect the connection to be closed with nothing written.
    QTest::addColumn<int>("expectStatus"); // of the faulty answers; 0: dropped
    QTest::addColumn<QByteArray>("expectBody");
    QTest::addColumn<int>("minMs");
    QTest::newRow("status and body") << QByteArray(
        R"({"path":"/api/users/auth/plans","count":2,"status":503,"body":"down"})")
                                     << 503 << QByteArray("down") << 0;
    QTest::newRow("json body") << QByteArray(
        R"({"path":"/api/users/auth/plans","count":1,"status":500,"body":{"success":false}})")
                               << 500 << QByteArray(R"({"success":false})") << 0;
    // A delayed answer still answers 200; the empty expected body means the body is not compared.
    QTest::newRow("delay only") << QByteArray(R"({"path":"/api/users/auth/plans","count":1,"delay":300})") << 200
                                << QByteArray() << 300;
    QTest::newRow("close") << QByteArray(R"({"path":"/api/users/auth/plans","count":1,"close":true})") << 0
                           << QByteArray() << 0;
}

void ApiTests::faults()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, expectStatus);
    QFETCH(QByteArray, expectBody);
    QFETCH(int, minMs);

    QNetworkRequest req {QUrl(m_origin + "/dev/faults")};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QCOMPARE(finish(m_nam.post(req, fault)).status, 200);
    // The count is read back from the row's own JSON, so the "status and body" row makes two 503
    // "down" answers before the path recovers.
    const int count = QJsonDocument::fromJson(fault)["count"].toInt();

    for (int i = 0; i < count; ++i) {
        if (expectStatus == 0) {
            // A raw connection, since the network manager retries a dropped request.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_standIn.port());
            QVERIFY(socket.waitForConnected(5000));
            socket.write("GET /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            // The server runs on this thread: wait while running the event loop.
            QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 5000);
            QVERIFY(socket.readAll().isEmpty());
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        const Reply r = get(m_api + "users/auth/plans");
        // Only the delay row asks for a floor of 300 ms; the others allow 0.
        QVERIFY(clock.elapsed() >= minMs);
        {
            QCOMPARE(r.status, expectStatus);
            if (!expectBody.isEmpty())
                QCOMPARE(r.body, expectBody);
        }
    }
    // Then the path answers normally again, and other paths were never touched.
    const Reply after = get(m_api + "users/auth/plans");
    QCOMPARE(after.status, 200);
    QCOMPARE(after.json()["success"].toBool(), true);
}

void ApiTests::faultRouteNeedsTheFlag()
{
    QTemporaryDir dir;
    StandIn plain;
    StandInOptions options;
    options.port = 0;
    options.gatewayPort = 0;
    options.dataDir = dir.path();
    options.quiet = true;
    QString error;
    QVERIFY2(plain.start(options, &error), qPrintable(error));
    QNetworkRequest req {QUrl(QStringLiteral("http://127.0.0.1:%1/dev/faults").arg(plain.port()))};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QCOMPARE(finish(m_nam.post(req, R"({"path":"/api/users/auth/plans","count":1,"status":500})")).status, 404);
    QCOMPARE(get(QStringLiteral("http://127.0.0.1:%1/api/users/auth/plans").arg(plain.port())).status, 200);
}

void ApiTests::storeHeldElsewhereIsBusyNotAnAnswer()
{
    const QByteArray token = signIn(QStringLiteral("inactive@example.com")).toUtf8();
    const QList<QPair<QString, QString>> coupon {{"plan_id", "1"}, {"type", "coupon"}, {"code", "RUVO-DEMO-2026"}};
    {
        // A second process on the same store holds the write lock.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-process"));
        other.setDatabaseName(QDir(m_dir.path()).filePath(QStringLiteral("standin.sqlite")));
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const Reply busy = post(m_api + "users/auth/pay", coupon, token);
        QVERIFY2(busy.status == 503, busy.body.constData());
        QCOMPARE(busy.headers.value("retry-after"), QByteArray("1"));
        QCOMPARE(busy.json()["success"].toBool(), false);
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    // Called after the block, once the `other` handle no longer exists, so the named connection is
    // no longer in use when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("other-process"));
    // Nothing was taken: the coupon still pays.
    const Reply paid = post(m_api + "users/auth/pay", coupon, token);
    QCOMPARE(paid.status, 200);
    QVERIFY(paid.json()["success"].toBool());
}

// Creates a QCoreApplication without a GUI and runs the slots; the moc include provides the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(ApiTests)
#include "tst_api.moc"
