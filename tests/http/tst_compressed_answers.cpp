// Compressed answers: read when they are whole, and a compression bomb, a
// broken stream or an encoding not asked for ends the call at once with a
// failure of its own, in the client and on the screen.
#include "client_window.h"
#include "compressed_bodies.h"
#include "loopback_server.h"
#include "services/api/api_service.h"
#include "test_support.h"
#include "wait_for.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

const QByteArray profile = R"({"success":true,"data":{"id":1,"name":"سارة"}})";

LoopbackServer::Reply encoded(const QByteArray &encoding, const QByteArray &body)
{
    LoopbackServer::Reply reply(200, body, "application/json");
    reply.headers.append({"Content-Encoding", encoding});
    return reply;
}

// 4 GiB of zeros in about 4 MB: made once, it takes a moment.
const QByteArray &bomb()
{
    static const QByteArray bytes = CompressedBodies::gzipOfZeros(qint64(4) << 30);
    return bytes;
}

// Generous for a loaded machine, and far below the 30 s deadline the calls have.
constexpr qint64 promptlyMs = 5000;

} // namespace

class TestCompressedAnswers : public QObject
{
    Q_OBJECT

    LoopbackServer server;
    std::unique_ptr<TestApp> app;

    HttpResult get(const QString &path)
    {
        // Waits that only the deadline would end: nothing but the answer's own fault ends the call early.
        const ApiService api({server.url("/api/"), 30000, 30000});
        auto result = waitForResult<HttpResult>([&](auto done) { api.get(path, nullptr, done); }, 60000);
        if (!result)
            qFatal("no answer for %s", qPrintable(path));
        return std::move(*result);
    }

private slots:
    void init() { app = std::make_unique<TestApp>(); }
    void cleanup() { app.reset(); }

    void wholeCompressedAnswersAreRead_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("reply");
        const QByteArray gzip = CompressedBodies::gzip(profile);
        // "deflate" is the zlib format: the gzip stream's deflate data in zlib's wrapping.
        QTest::newRow("gzip") << encoded("gzip", gzip);
        QTest::newRow("x-gzip") << encoded("x-gzip", gzip);
        QTest::newRow("deflate") << encoded("deflate", qCompress(profile).mid(4));
        QTest::newRow("identity") << encoded("identity", profile);
    }
    void wholeCompressedAnswersAreRead()
    {
        QFETCH(LoopbackServer::Reply, reply);
        server.route("/api/users/auth/profile", reply);
        const HttpResult result = get("users/auth/profile");
        QVERIFY(std::holds_alternative<HttpResponse>(result));
        const HttpResponse &response = std::get<HttpResponse>(result);
        QCOMPARE(response.body, profile);
        QVERIFY(response.isJson());
        QCOMPARE(server.last().header("accept-encoding"), QByteArray("gzip"));
    }

    void hostileCompressionFailsAtOnce_data()
    {
        QTest::addColumn<LoopbackServer::Reply>("reply");
        const QByteArray gzip = CompressedBodies::gzip(profile);
        QTest::newRow("gzip bomb, 4 GiB inflated") << encoded("gzip", bomb());
        QTest::newRow("not gzip at all") << encoded("gzip", profile);
        QTest::newRow("stream cut short") << encoded("gzip", gzip.left(gzip.size() / 2));
        QTest::newRow("bytes after the stream") << encoded("gzip", gzip + "trailing");
        QTest::newRow("encoding not asked for") << encoded("br", gzip);
        QTest::newRow("two encodings") << encoded("gzip, gzip", CompressedBodies::gzip(gzip));
    }
    void hostileCompressionFailsAtOnce()
    {
        QFETCH(LoopbackServer::Reply, reply);
        server.route("/api/users/auth/profile", reply);
        QElapsedTimer clock;
        clock.start();
        const HttpResult result = get("users/auth/profile");
        const qint64 elapsed = clock.elapsed();
        QVERIFY(std::holds_alternative<HttpFailure>(result));
        const HttpFailure &failure = std::get<HttpFailure>(result);
        QVERIFY2(failure.kind == HttpFailure::Kind::Undecodable, qPrintable(failure.message));
        QVERIFY2(elapsed < promptlyMs, qPrintable(QString::number(elapsed)));
    }

    // What the user sees: the profile screen says the answer cannot be read,
    // and offers another try, long before the deadline.
    void profileScreenSaysTheAnswerCannotBeRead()
    {
        server.route("/api/users/auth/profile", encoded("gzip", bomb()));
        AppConfig config = testConfig(app->dir.path());
        config.apiBaseUrl = server.url("/api/");
        ClientWindow client(config);
        client.navigator().replaceAll(QStringLiteral("ProfileScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(
            client.showsText(QStringLiteral("وصل رد من الخادم لا يمكن قراءته، يرجى المحاولة لاحقا")), int(promptlyMs));
        QVERIFY(client.showsText(QStringLiteral("إعادة المحاولة")));
    }
};

QTEST_MAIN(TestCompressedAnswers)
#include "tst_compressed_answers.moc"
