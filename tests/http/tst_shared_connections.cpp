// The client over a distant TLS link (the stand-in behind a network shaper):
// a signed-in start to the class list opens one connection per origin, two
// where requests go out side by side, and later requests reuse them.
#include "client_window.h"
#include "network_shaper.h"
#include "standin_process.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

class TestSharedConnections : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetworkShaper> shaper;
    std::unique_ptr<StandinProcess> standin;

private slots:
    void initTestCase()
    {
        shaper = std::make_unique<NetworkShaper>(0, NetworkShaper::Shape {80});
        const QString publicOrigin = QStringLiteral("https://127.0.0.1:%1").arg(shaper->port());
        standin = std::make_unique<StandinProcess>(
            QString(), QStringList {QStringLiteral("--https"), QStringLiteral("--public-origin"), publicOrigin});
        QVERIFY2(standin->start(), qPrintable(standin->error()));
        shaper->setTargetPort(quint16(standin->serviceUrl(QStringLiteral("/")).port()));
    }

    void signedInStartOpensOneConnectionPerOrigin()
    {
        QTemporaryDir data;
        QVERIFY(standin->writeSignedInSession(data.path(), QStringLiteral("active@example.com")));
        const AppConfig config = standin->clientConfig(data.path());
        QCOMPARE(config.apiBaseUrl.scheme(), QStringLiteral("https"));
        QCOMPARE(config.apiBaseUrl.port(), int(shaper->port()));
        shaper->resetCounters();

        ClientWindow client(config);
        QVERIFY(client.waitForScreen(QStringLiteral("HomeScreen"), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(client.item(QStringLiteral("classCard")), 30000);
        // The profile, then the class list beside the push registration: one
        // origin (the service's), at most two connections, each one handshake.
        QVERIFY2(shaper->connections() >= 1 && shaper->connections() <= 2,
            qPrintable(QString::number(shaper->connections())));
        QCOMPARE(shaper->tlsHandshakes(), shaper->connections());
        qInfo("signed-in start: %d connection(s), %lld bytes up, %lld down", shaper->connections(), shaper->bytesUp(),
            shaper->bytesDown());

        // A later screen's request goes out on a pooled connection.
        const int before = shaper->connections();
        const int actions = standin->requestCount(QStringLiteral("/new-api/App.php"));
        client.click(client.item(QStringLiteral("classCard")));
        QVERIFY(client.waitForScreen(QStringLiteral("SemesterScreen"), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(standin->requestCount(QStringLiteral("/new-api/App.php")) > actions, 30000);
        QCOMPARE(shaper->connections(), before);
    }
};

QTEST_MAIN(TestSharedConnections)
#include "tst_shared_connections.moc"
