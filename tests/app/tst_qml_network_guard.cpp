// The QML engine loads nothing from outside but the web: its network manager
// refuses any other address at once, and a picture's source that is not the
// program's, an image provider's or a web address loads nothing. An HTTP proxy
// on this machine stands in for the network: what reaches it would have left.
#include "loopback_server.h"

#include "app/qml_engine.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Makes the statically linked RuvoPlugin's QML module available to the engines that this test
// creates.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

class TestQmlNetworkGuard : public QObject
{
    Q_OBJECT

    RawRequestCapture proxy; // sees every request that would go out
    // A PNG of 8 by 8 pixels, written once in initTestCase. Its local file URL takes the place of
    // {file} in the data rows.
    QTemporaryFile picture; // a real picture on this machine

    // The url is taken by value, so replace works on a copy. {file} becomes the local picture and
    // {loopback} becomes the capture server's own URL, which the row's path follows directly.
    QString address(QString url) const
    {
        return url.replace(QLatin1String("{file}"), QUrl::fromLocalFile(picture.fileName()).toString())
            .replace(QLatin1String("{loopback}"), proxy.url().toString());
    }

private slots:
    void initTestCase()
    {
        // Every request in the process goes through the capture server as an HTTP proxy. A request
        // that would leave the machine shows up in proxy.heads() instead.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxy.url().port())));
        QVERIFY(picture.open());
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(&picture, "PNG"));
        picture.close();
    }

    void managerRefusesAllButTheWeb_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("goesOut");
        QTest::newRow("local file") << "{file}" << false;
        QTest::newRow("data") << "data:text/plain,secret" << false;
        // Plain http to another host is refused, while plain http to this machine is let through
        // by the last row.
        QTest::newRow("http elsewhere") << "http://tracker.example/x.png" << false;
        QTest::newRow("user and password") << "https://user:pw@tracker.example/x.png" << false;
        QTest::newRow("other scheme") << "ftp://tracker.example/x.png" << false;
        QTest::newRow("https") << "https://tracker.example/x.png" << true;
        QTest::newRow("http on this machine") << "{loopback}x.png" << true;
    }
    void managerRefusesAllButTheWeb()
    {
        QFETCH(QString, url);
        QFETCH(bool, goesOut);
        // Cleared on each row so that heads() counts only this row's requests.
        proxy.clear();
        QQmlEngine engine;
        // Each row gets a fresh engine prepared with prepareQmlEngine, and its own network manager
        // is the one that is checked.
        prepareQmlEngine(engine);
        QNetworkAccessManager *network = engine.networkAccessManager();
        std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(QUrl(address(url)))));
        if (goesOut) {
            // When the request may go out, one request head must reach the proxy within 20 s. The
            // reply is then aborted, since the proxy is not relied on to answer.
            QTRY_COMPARE_WITH_TIMEOUT(proxy.heads().size(), 1, 20000);
            QVERIFY(reply->error() != QNetworkReply::ContentAccessDenied);
            reply->abort();
        } else {
            // A refusal must finish on its own with ContentAccessDenied, give no body and leave
            // the proxy untouched.
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait(20000));
            QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
            QVERIFY(reply->readAll().isEmpty());
            QVERIFY(proxy.heads().isEmpty());
        }
    }

    void picturesLoadNothingFromOutside_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("outcome"); // "loads", "nothing" or "goes out" (to the web, through the proxy)
        QTest::newRow("program resource") << "qrc:/Ruvo/assets/images/placeholder.png"
                                          << "loads";
        QTest::newRow("image provider") << "image://cached/placeholder"
                                        << "loads";
        QTest::newRow("local file") << "{file}"
                                    << "nothing";
        QTest::newRow("http elsewhere") << "http://tracker.example/x.png"
                                        << "nothing";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo="
                              << "nothing";
        QTest::newRow("https") << "https://tracker.example/x.png"
                               << "goes out";
    }
    void picturesLoadNothingFromOutside()
    {
        QFETCH(QString, source);
        QFETCH(QString, outcome);
        proxy.clear();
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQuickWindow window;
        QQmlComponent component(&engine);
        // A bare Image with no base URL, so the source set below is its only address.
        component.setData("import QtQuick\nImage { width: 20; height: 20 }\n", QUrl());
        // The source is set at creation, so the first load already uses the row's address.
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{"source", address(source)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *image = qobject_cast<QQuickItem *>(root.get());
        // The image is put under the window's content item and the window is shown, so the image
        // is part of a shown scene.
        image->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (outcome == QLatin1String("goes out")) {
            QTRY_COMPARE_WITH_TIMEOUT(proxy.heads().size(), 1, 20000);
            // The proxy's copy of the request names the outside host, which shows it was the
            // picture's own request. The test returns without waiting for a status, because the
            // proxy may never answer.
            QVERIFY(proxy.heads().first().contains("tracker.example"));
            return;
        }
        // Image.Loading is 2; then Ready (1) or Error (3).
        QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != 2, 20000);
        // Only the "loads" rows may end Ready; the "nothing" rows must end in Error. Neither kind
        // may send anything to the proxy.
        QCOMPARE(image->property("status").toInt() == 1, outcome == QLatin1String("loads"));
        QVERIFY(proxy.heads().isEmpty());
    }
};

QTEST_MAIN(TestQmlNetworkGuard)
#include "tst_qml_network_guard.moc"
