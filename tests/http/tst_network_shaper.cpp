// The test support's network shaper: what passes through it arrives no
// sooner than its round trip and bandwidth allow, and a connection it stalls
// or cuts fails the way a real one does. Only lower bounds on time are
// checked: a busy machine makes things slower, never faster.
#include "loopback_server.h"
#include "network_shaper.h"
#include "test_support.h"
#include "wait_for.h"

#include "services/api/api_service.h"

#include <QElapsedTimer>
#include <QTest>

class TestNetworkShaper : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> app;
    LoopbackServer server;

    HttpResult get(const NetworkShaper &shaper, int receiveMs = 20000)
    {
        const ApiService api({QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(shaper.port())), 20000, receiveMs});
        auto result = waitForResult<HttpResult>([&](auto done) { api.get("answer", nullptr, done); }, 60000);
        if (!result)
            qFatal("no outcome through the shaper");
        return std::move(*result);
    }

private slots:
    void initTestCase()
    {
        app = std::make_unique<TestApp>();
        server.route("/api/answer",
            LoopbackServer::Reply(200, R"({"success":true,"data":")" + QByteArray(50000, 'x') + R"("})"));
    }
    void cleanupTestCase() { app.reset(); }

    void roundTripAndBandwidthHoldAnswersBack()
    {
        NetworkShaper shaper(server.port(), {});
        QVERIFY(std::holds_alternative<HttpResponse>(get(shaper)));

        shaper.setShape({400, 0, -1, -1});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(std::holds_alternative<HttpResponse>(get(shaper)));
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));

        shaper.setShape({0, 100000, -1, -1}); // 50 KB at 100 KB/s: half a second at least
        clock.restart();
        QVERIFY(std::holds_alternative<HttpResponse>(get(shaper)));
        QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));

        QVERIFY(shaper.connections() >= 1);
        QVERIFY(shaper.bytesDown() > 3 * 50000);
        QVERIFY(shaper.bytesUp() > 3 * 50);
    }

    void cutConnectionFailsAsNoConnection()
    {
        NetworkShaper shaper(server.port(), {0, 0, -1, 100});
        const HttpResult result = get(shaper);
        QVERIFY(std::holds_alternative<HttpFailure>(result));
        QCOMPARE(std::get<HttpFailure>(result).kind, HttpFailure::Kind::Connection);
        QCOMPARE(shaper.connections(), 1); // a failed call is not sent again
    }

    // TLS goes through as it is: the handshake reaches the client, which
    // refuses the untrusted certificate, as it would from afar.
    void tlsPassesThrough()
    {
        LoopbackServer tls;
        tls.serveOverUntrustedTls();
        NetworkShaper shaper(tls.port(), {100, 0, -1, -1});
        const ApiService api({QUrl(QStringLiteral("https://127.0.0.1:%1/api/").arg(shaper.port())), 20000, 20000});
        const auto result = waitForResult<HttpResult>([&](auto done) { api.get("answer", nullptr, done); }, 60000);
        QVERIFY(result && std::holds_alternative<HttpFailure>(*result));
        QCOMPARE(std::get<HttpFailure>(*result).kind, HttpFailure::Kind::Certificate);
        QVERIFY(shaper.bytesDown() > 500); // the server's certificate came through
    }

    void stalledConnectionTimesOut()
    {
        NetworkShaper shaper(server.port(), {0, 0, 100, -1});
        const HttpResult result = get(shaper, 1000);
        QVERIFY(std::holds_alternative<HttpFailure>(result));
        QCOMPARE(std::get<HttpFailure>(result).kind, HttpFailure::Kind::Timeout);
    }
};

QTEST_GUILESS_MAIN(TestNetworkShaper)
#include "tst_network_shaper.moc"
