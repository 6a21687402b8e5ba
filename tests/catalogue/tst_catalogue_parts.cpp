// The catalogue's parts one by one: the book texts, the image cache's policy,
// CachedImage's three states, and what the books request writes to the log.
#include "loopback_server.h"
#include "standin_process.h"
#include "test_probe.h"

#include "app/qml_engine.h"
#include "controllers/user_books_controller.h"
#include "core/notices.h"
#include "log_capture.h"
#include "models/catalogue_list_models.h"
#include "widgets/cover_decoder.h"
#include "widgets/image_cache.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

class TestCatalogueParts : public QObject
{
    Q_OBJECT

    StandinProcess standin;
    QTemporaryDir clientDir;
    Notices notices {nullptr};
    LoopbackServer hostile; // covers that redirect or never end

    static constexpr QSize card {200, 280}; // a cover's box on a book card

    QString cover(int id) const { return standin.serviceUrl(QStringLiteral("/covers/%1.png").arg(id)).toString(); }

    // Waits for the cache's answer for url.
    static QString fetch(ImageCache &cache, const QString &url)
    {
        QString outcome;
        cache.fetch(url, card, nullptr, [&](const QImage &image, const QString &error) {
            outcome = image.isNull() ? QStringLiteral("failed: ") + error : QStringLiteral("loaded");
        });
        (void)QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 10000);
        return outcome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        AppConfig config = standin.clientConfig(clientDir.path());
        config.maxCoverBytes = 256 * 1024;
        AppConfig::setCurrent(config);
        Notices::setInstance(&notices);
        LoopbackServer::Reply moved(302, "moved", "text/html");
        moved.headers.append({"Location", cover(1).toUtf8()});
        hostile.route("/moved.png", moved);
        // A real picture, only too long: noise does not compress below the bound.
        QImage noise(400, 400, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
        QVERIFY(png.size() > config.maxCoverBytes);
        hostile.route("/huge.png", LoopbackServer::Reply(200, png, "image/png"));
    }

    void bookTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("landscape");
        QTest::addColumn<QString>("portrait");
        QTest::newRow("name") << QByteArray("{\"name\":\"الرياضيات\",\"title\":\"الرياضيات - الصف الأول\"}")
                              << "الرياضيات"
                              << "الرياضيات";
        QTest::newRow("title only") << QByteArray("{\"title\":\"العلوم\"}") << "العلوم"
                                    << "";
        QTest::newRow("null name") << QByteArray("{\"name\":null,\"title\":\"العلوم\"}") << "العلوم"
                                   << "";
        QTest::newRow("empty name") << QByteArray("{\"name\":\"\",\"title\":\"العلوم\"}") << ""
                                    << "";
        QTest::newRow("neither") << QByteArray("{\"url\":\"x\"}") << ""
                                 << "";
    }
    void bookTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, landscape);
        QFETCH(QString, portrait);
        const ReadResult<Book> read = readRecord<Book>(json);
        QVERIFY(std::holds_alternative<Book>(read));
        BookListModel model;
        model.setBooks({std::get<Book>(read)});
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, BookListModel::DisplayTextRole).toString(), landscape);
        QCOMPARE(model.data(row, BookListModel::NameRole).toString(), portrait);
        QCOMPARE(model.get(0).value(QStringLiteral("displayText")).toString(), landscape);
    }

    void cacheDownloadsOnceTenAtATimeAndKeepsOnDisk()
    {
        QTemporaryDir dir;
        const int before = standin.requestCount(QStringLiteral("/covers/1.png"));
        {
            ImageCache cache(dir.path());
            // Thirty covers asked at once, one of them twice while on its way.
            int done = 0;
            for (int id = 1; id <= 30; ++id)
                cache.fetch(cover(id), card, nullptr,
                    [&](const QImage &image, const QString &) { done += image.isNull() ? 0 : 1; });
            cache.fetch(
                cover(1), card, nullptr, [&](const QImage &image, const QString &) { done += image.isNull() ? 0 : 1; });
            QTRY_COMPARE_WITH_TIMEOUT(done, 31, 20000);
            QCOMPARE(TestProbe::downloadsStarted(cache), 30);
            QVERIFY(TestProbe::peakDownloads(cache) <= ImageCache::maxDownloads);
            QVERIFY(TestProbe::peakDownloads(cache) > 1);
            QVERIFY(cache.inMemory(cover(7), card));
            QCOMPARE(fetch(cache, cover(7)), QStringLiteral("loaded"));
            QCOMPARE(TestProbe::downloadsStarted(cache), 30);
        }
        QCOMPARE(standin.requestCount(QStringLiteral("/covers/1.png")), before + 1);

        // The next run takes them from disk, except one kept longer than 30 days.
        QFile old(ImageCache(dir.path()).fileFor(cover(2)));
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
        old.close();
        ImageCache next(dir.path());
        QVERIFY(!next.inMemory(cover(1), card));
        QCOMPARE(fetch(next, cover(1)), QStringLiteral("loaded"));
        QCOMPARE(TestProbe::downloadsStarted(next), 0);
        QCOMPARE(fetch(next, cover(2)), QStringLiteral("loaded"));
        QCOMPARE(TestProbe::downloadsStarted(next), 1);
    }

    void cacheFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("no address") << QString();
        QTest::newRow("malformed") << QStringLiteral("http//covers");
        QTest::newRow("not found") << standin.serviceUrl(QStringLiteral("/covers/none.png")).toString();
        QTest::newRow("not a picture") << standin.serviceUrl(QStringLiteral("/books/1")).toString();
        QTest::newRow("nobody listens") << QStringLiteral("http://127.0.0.1:9/c.png");
        QTest::newRow("redirect, not followed") << hostile.url("/moved.png").toString();
        QTest::newRow("longer than the bound") << hostile.url("/huge.png").toString();
    }
    void cacheFailures()
    {
        QFETCH(QString, url);
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        QVERIFY(fetch(cache, url).startsWith(QLatin1String("failed")));
        QVERIFY(!QFile::exists(cache.fileFor(url)));
    }

    // A cover is decoded to cover its box, never enlarged, and never with a
    // side past CoverDecoder::maxSide, whether a size was asked for or not.
    void coversAreDecodedForTheirBox_data()
    {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("requested"); // invalid: none
        QTest::addColumn<QSize>("decoded");
        const QSize none;
        QTest::newRow("large square on a card") << QSize(3000, 3000) << QByteArray("PNG") << card << QSize(320, 320);
        QTest::newRow("large JPEG on a card") << QSize(3000, 2000) << QByteArray("JPEG") << card << QSize(480, 320);
        QTest::newRow("small picture kept") << QSize(150, 200) << QByteArray("PNG") << card << QSize(150, 200);
        QTest::newRow("tall strip on a card") << QSize(100, 20000) << QByteArray("PNG") << card << QSize(20, 4096);
        QTest::newRow("box past the side bound")
            << QSize(4500, 4500) << QByteArray("PNG") << QSize(4400, 4400) << QSize(4096, 4096);
        QTest::newRow("no size, within the bound")
            << QSize(1000, 1500) << QByteArray("PNG") << none << QSize(1000, 1500);
        QTest::newRow("no size, side past the bound")
            << QSize(8000, 1000) << QByteArray("PNG") << none << QSize(4096, 512);
    }
    void coversAreDecodedForTheirBox()
    {
        QFETCH(QSize, original);
        QFETCH(QByteArray, format);
        QFETCH(QSize, requested);
        QFETCH(QSize, decoded);
        QImage picture(original, QImage::Format_RGB32);
        picture.fill(QColor(0x82, 0x44, 0x8C));
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        QVERIFY(picture.save(&buffer, format.constData()));
        picture = QImage();
        buffer.seek(0);
        QCOMPARE(CoverDecoder::decode(&buffer, CoverDecoder::box(requested)).size(), decoded);
    }

    void cachedImageStates()
    {
        TestProbe::resetImageCache();
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQuickWindow window;
        window.resize(600, 300);
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\n"
            "import Ruvo\n"
            "Row {\n"
            "  property string good\n"
            "  property string missing\n"
            "  CachedImage { objectName: 'none'; width: 150; height: 200; imageUrl: ''; backgroundColor: '#ECC9E6'; "
            "topRadius: 16 }\n"
            "  CachedImage { objectName: 'missing'; width: 150; height: 200; imageUrl: parent.missing }\n"
            "  CachedImage { objectName: 'good'; width: 150; height: 200; imageUrl: parent.good; topRadius: 16 }\n"
            "}\n",
            QUrl());
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{"good", cover(3)}, {"missing", standin.serviceUrl("/covers/none.png").toString()}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *row = qobject_cast<QQuickItem *>(root.get());
        row->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto part = [&](const char *image, const char *name) {
            return row->findChild<QQuickItem *>(QLatin1String(image))->findChild<QQuickItem *>(QLatin1String(name));
        };
        const auto status = [&](const char *image) {
            return row->findChild<QQuickItem *>(QLatin1String(image))->property("status").toString();
        };
        // While loading: placeholder and spinner.
        QCOMPARE(status("good"), QStringLiteral("loading"));
        QVERIFY(part("good", "spinner")->isVisible());
        QVERIFY(part("good", "placeholder")->isVisible());
        // No address, or an error: the placeholder alone.
        QCOMPARE(status("none"), QStringLiteral("failed"));
        QVERIFY(part("none", "placeholder")->isVisible());
        QVERIFY(!part("none", "spinner")->isVisible());
        QTRY_COMPARE(status("missing"), QStringLiteral("failed"));
        QVERIFY(!part("missing", "spinner")->isVisible());
        QVERIFY(part("missing", "placeholder")->isVisible());
        // Loaded: the picture fades in over the placeholder, which then goes.
        QTRY_COMPARE(status("good"), QStringLiteral("loaded"));
        QVERIFY(!part("good", "spinner")->isVisible());
        QVERIFY(part("good", "picture")->opacity() < 1.0);
        QTRY_COMPARE(part("good", "picture")->opacity(), 1.0);
        QTRY_VERIFY(!part("good", "placeholder")->isVisible());
        // Rounded top corners: the picture's corner pixel is transparent, its middle is not.
        const QImage shot = window.grabWindow();
        const QPointF topLeft = part("good", "picture")->mapToScene({0, 0});
        QCOMPARE(qAlpha(shot.pixel(topLeft.toPoint() + QPoint(1, 1))), 255); // window background behind
        QVERIFY(
            shot.pixelColor(topLeft.toPoint() + QPoint(1, 1)) != shot.pixelColor(topLeft.toPoint() + QPoint(75, 100)));
    }

    // An address that is not one for a cover is neither fetched nor read from
    // disk: the placeholder shows. An HTTP proxy on this machine stands in for
    // the network, so whatever would have gone out reaches it.
    void refusedCoverAddressesShowThePlaceholder_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "{file}";
        QTest::newRow("javascript") << "javascript:fetch('http://tracker.example/')";
        QTest::newRow("http elsewhere") << "http://tracker.example/cover.png";
        QTest::newRow("user and password") << "https://user:pw@tracker.example/cover.png";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    }
    void refusedCoverAddressesShowThePlaceholder()
    {
        QFETCH(QString, url);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cover.png"));
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(file));
        url.replace(QLatin1String("{file}"), QUrl::fromLocalFile(file).toString());
        RawRequestCapture proxy;
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxy.url().port())));
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

        TestProbe::resetImageCache();
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQuickWindow window;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Ruvo\nCachedImage { width: 150; height: 200 }\n", QUrl());
        std::unique_ptr<QObject> root(component.createWithInitialProperties({{"imageUrl", url}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *cover = qobject_cast<QQuickItem *>(root.get());
        cover->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(cover->property("status").toString(), QStringLiteral("failed"));
        QVERIFY(cover->findChild<QQuickItem *>(QStringLiteral("placeholder"))->isVisible());
        QVERIFY(!cover->findChild<QQuickItem *>(QStringLiteral("spinner"))->isVisible());
        QCOMPARE(TestProbe::downloadsStarted(*ImageCache::instance()), 0);
        QVERIFY(proxy.heads().isEmpty());
        QVERIFY(!QFile::exists(ImageCache::instance()->fileFor(url)));
    }

    void booksRequestLogsNeitherTokenNorKey()
    {
        LogCapture capture;
        const QString legacyPath = AppConfig::current().legacyUrl.path();
        const int before = standin.requestCount(legacyPath);
        UserBooksController controller;
        controller.getLoginUserBooks(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isLoading(), 10000);
        QVERIFY(controller.firstSemesterBooks()->count() > 0);
        const QString log = capture.text();
        QVERIFY2(log.contains(QStringLiteral("userBooks==> {Action: ListUserBooks, id: 1}")), qPrintable(log));
        QVERIFY(!log.contains(AppConfig::current().booksToken));
        QVERIFY(!log.contains(AppConfig::current().legacyKey));
        QCOMPARE(standin.requestCount(legacyPath), before + 1);
    }
};

QTEST_MAIN(TestCatalogueParts)
#include "tst_catalogue_parts.moc"
