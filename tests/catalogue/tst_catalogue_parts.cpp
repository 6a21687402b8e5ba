// The catalogue's parts one by one: the book texts, the image cache's policy
// and the HTTP cache under it, CachedImage's three states, and what the books
// request writes to the log.
#include "loopback_server.h"
#include "standin_process.h"
#include "test_probe.h"
#include "wait_for.h"

#include "app/qml_engine.h"
#include "controllers/user_books_controller.h"
#include "core/notices.h"
#include "covers/cover_decoder.h"
#include "covers/image_cache.h"
#include "log_capture.h"
#include "models/catalogue_list_models.h"
#include "services/http/cover_disk_cache.h"
#include "services/http/http_client.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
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
    std::unique_ptr<QTemporaryDir> cacheDir; // the HTTP cache's folder, one per test
    Notices notices {nullptr};
    LoopbackServer hostile; // covers that redirect or never end

    static constexpr QSize card {200, 280}; // a cover's box on a book card

    QString cover(int id) const { return standin.serviceUrl(QStringLiteral("/covers/%1.png").arg(id)).toString(); }

    // Waits for the cache's answer for url: the picture, or a null one.
    static QImage fetchImage(ImageCache &cache, const QString &url, QString *error = nullptr)
    {
        QImage picture;
        bool done = false;
        cache.fetch(url, card, nullptr, [&](const QImage &image, const QString &why) {
            picture = image;
            done = true;
            if (error)
                *error = why;
        });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
        return picture;
    }
    static QString fetch(ImageCache &cache, const QString &url)
    {
        QString error;
        return fetchImage(cache, url, &error).isNull() ? QStringLiteral("failed: ") + error : QStringLiteral("loaded");
    }

    static QByteArray png(const QColor &colour)
    {
        QImage image(60, 90, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // The entries the HTTP cache keeps in folder (not those being written).
    static QStringList keptEntries(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.contains(QLatin1String("/prepared/")))
                files.append(file);
        }
        return files;
    }

    // An entry as the network manager stores a cover's answer.
    static void store(const QString &url, const QByteArray &body)
    {
        QNetworkCacheMetaData meta;
        meta.setUrl(QUrl(url));
        meta.setSaveToDisk(true);
        meta.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200}});
        meta.setRawHeaders({{"Content-Type", "image/png"}});
        QIODevice *device = HttpClient::network()->cache()->prepare(meta);
        QVERIFY(device);
        device->write(body);
        HttpClient::network()->cache()->insert(device);
    }

    static void setStored(const QString &file, const QDateTime &when)
    {
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadWrite));
        QVERIFY(entry.setFileTime(when, QFileDevice::FileModificationTime));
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

    void init()
    {
        TestProbe::resetImageCache();
        cacheDir = std::make_unique<QTemporaryDir>();
        HttpClient::setCacheFolder(cacheDir->path());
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

    // Thirty covers asked at once, one of them twice while on its way: each
    // address downloaded once (how many go out together:
    // coversGoOutTogetherSixPerHost). The stand-in says a cover is fresh for a
    // day, so the next run shows them with no request at all.
    void cacheDownloadsOnceAndKeepsForTheNextRun()
    {
        const auto coverRequests = [this] {
            return standin.getJson(QStringLiteral("/dev/stats")).value(QStringLiteral("covers")).toObject();
        };
        const QJsonObject before = coverRequests();
        QJsonObject downloaded;
        {
            ImageCache cache(nullptr);
            int done = 0;
            for (int id = 1; id <= 30; ++id)
                cache.fetch(cover(id), card, nullptr,
                    [&](const QImage &image, const QString &) { done += image.isNull() ? 0 : 1; });
            cache.fetch(
                cover(1), card, nullptr, [&](const QImage &image, const QString &) { done += image.isNull() ? 0 : 1; });
            QTRY_COMPARE_WITH_TIMEOUT(done, 31, 20000);
            downloaded = coverRequests();
            for (int id = 1; id <= 30; ++id) {
                const QString path = QStringLiteral("/covers/%1.png").arg(id);
                QCOMPARE(downloaded.value(path).toInt() - before.value(path).toInt(), 1);
            }
            // Shown again from memory, with no request.
            QVERIFY(cache.inMemory(cover(7), card));
            QCOMPARE(fetch(cache, cover(7)), QStringLiteral("loaded"));
            QCOMPARE(coverRequests(), downloaded);
        }
        QCOMPARE(keptEntries(cacheDir->path()).size(), 30);

        // The next run: nothing in memory, the same folder; the HTTP cache answers.
        HttpClient::setCacheFolder(cacheDir->path());
        ImageCache next(nullptr);
        QVERIFY(!next.inMemory(cover(1), card));
        QCOMPARE(fetch(next, cover(1)), QStringLiteral("loaded"));
        QCOMPARE(fetch(next, cover(2)), QStringLiteral("loaded"));
        QCOMPARE(coverRequests(), downloaded);
    }

    // The next run with a cover the server first answered red: fresh, it shows
    // with no request; expired, the server is asked with its tag and a 304
    // (no picture sent) shows it from the cache; a changed cover replaces it;
    // an error or something that is no picture shows the placeholder and is
    // not kept; an unreachable server leaves the kept cover.
    void keptCoverNextRun_data()
    {
        QTest::addColumn<QByteArray>("freshness"); // header of the first answer
        QTest::addColumn<QString>("then"); // same, changed, missing, no picture, unreachable, lost
        QTest::addColumn<int>("requests"); // on the next run
        QTest::addColumn<QString>("shows"); // red, blue, failed
        QTest::addColumn<bool>("kept");
        const QByteArray fresh = "Cache-Control: public, max-age=3600";
        const QByteArray expired = "Expires: Thu, 01 Jan 2015 00:00:00 GMT";
        QTest::newRow("fresh: no request") << fresh << "same" << 0 << "red" << true;
        // A server that says nothing of freshness: the cover is used for 30 days.
        QTest::newRow("freshness not given: no request") << QByteArray("X-Note: none") << "same" << 0 << "red" << true;
        QTest::newRow("expired, unchanged: 304") << expired << "same" << 1 << "red" << true;
        QTest::newRow("expired, changed: the new one") << expired << "changed" << 1 << "blue" << true;
        QTest::newRow("expired, then 404") << expired << "missing" << 1 << "failed" << false;
        QTest::newRow("expired, then no picture") << expired << "no picture" << 1 << "failed" << false;
        QTest::newRow("expired, server unreachable") << expired << "unreachable" << 0 << "red" << true;
        // The 304 comes when the kept cover has just gone (trimmed meanwhile): asked again, whole.
        QTest::newRow("expired, 304 for a cover gone meanwhile") << expired << "lost" << 2 << "red" << true;
    }
    void keptCoverNextRun()
    {
        QFETCH(QByteArray, freshness);
        QFETCH(QString, then);
        QFETCH(int, requests);
        QFETCH(QString, shows);
        QFETCH(bool, kept);
        const QHash<QString, QColor> colours {{"red", Qt::red}, {"blue", Qt::blue}};
        QString mode = QStringLiteral("same");
        QByteArray picture = png(Qt::red);
        const auto etag = [](const QByteArray &bytes) {
            return '"' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() + '"';
        };
        const QByteArray redTag = etag(picture);
        auto server = std::make_unique<LoopbackServer>();
        QString url;
        QList<int> statuses; // what the server answered, in order
        const auto answer = [&statuses](const LoopbackServer::Reply &reply) {
            statuses << reply.status;
            return reply;
        };
        server->route("/c.png", [&](const LoopbackServer::Received &r) {
            if (mode == QLatin1String("lost") && r.hasHeader("If-None-Match"))
                HttpClient::network()->cache()->remove(QUrl(url));
            if (mode == QLatin1String("missing"))
                return answer(LoopbackServer::Reply(404, "{}"));
            if (mode == QLatin1String("no picture"))
                return answer(LoopbackServer::Reply(200, "<html>moved</html>", "text/html"));
            const bool unchanged = r.header("If-None-Match") == etag(picture);
            LoopbackServer::Reply reply(unchanged ? 304 : 200, unchanged ? QByteArray() : picture, "image/png");
            const qsizetype colon = freshness.indexOf(':');
            reply.headers = {{"ETag", etag(picture)}, {freshness.left(colon), freshness.mid(colon + 2)}};
            return answer(reply);
        });
        url = server->url("/c.png").toString();
        const auto colourOf = [](const QImage &image) { return image.pixelColor(image.rect().center()); };
        {
            ImageCache first(nullptr);
            QCOMPARE(colourOf(fetchImage(first, url)), QColor(Qt::red));
        }
        QCOMPARE(server->received().size(), 1);
        QCOMPARE(keptEntries(cacheDir->path()).size(), 1);

        mode = then;
        if (then == QLatin1String("changed"))
            picture = png(Qt::blue);
        if (then == QLatin1String("unreachable"))
            server.reset();
        if (server)
            server->clear();
        statuses.clear();
        HttpClient::setCacheFolder(cacheDir->path());
        ImageCache next(nullptr);
        const QImage shown = fetchImage(next, url);
        QCOMPARE(shown.isNull() ? QStringLiteral("failed") : colours.key(colourOf(shown)), shows);
        QCOMPARE(keptEntries(cacheDir->path()).size(), kept ? 1 : 0);
        if (!server)
            return;
        QCOMPARE(server->received().size(), requests);
        if (requests > 0) // asked with the kept cover's tag
            QCOMPARE(server->received().constFirst().header("If-None-Match"), redTag);
        if (then == QLatin1String("lost"))
            QVERIFY(!server->last().hasHeader("If-None-Match"));
        if (then == QLatin1String("same")) // the picture came from the cache: no answer carried one
            QVERIFY2(std::all_of(statuses.cbegin(), statuses.cend(), [](int status) { return status == 304; }),
                qPrintable(QString::number(statuses.value(0))));

        if (then == QLatin1String("changed")) {
            // The new cover is the one kept: the run after asks with its tag.
            HttpClient::setCacheFolder(cacheDir->path());
            ImageCache third(nullptr);
            statuses.clear();
            QCOMPARE(colourOf(fetchImage(third, url)), QColor(Qt::blue));
            QCOMPARE(server->last().header("If-None-Match"), etag(picture));
            QCOMPARE(statuses, QList<int> {304}); // shown from the cache
        }
    }

    // On top of HTTP's rules: past 200 entries or the byte bound the oldest go,
    // and an entry stored 30 days ago goes at the next start.
    void keptCoversFollowTheRules_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("firstAgeDays"); // how long ago the first was stored
        QTest::addColumn<int>("maxEntriesInBytes"); // the byte bound, in entries; 0: the cache's own
        QTest::addColumn<bool>("firstKept");
        QTest::newRow("200 entries") << 200 << 0 << 0 << true;
        QTest::newRow("201 entries: the oldest goes") << 201 << 0 << 0 << false;
        QTest::newRow("29 days old") << 2 << 29 << 0 << true;
        QTest::newRow("30 days old: goes") << 2 << 30 << 0 << false;
        QTest::newRow("past the byte bound: the oldest goes") << 10 << 0 << 9 << false;
    }
    void keptCoversFollowTheRules()
    {
        QFETCH(int, entries);
        QFETCH(int, firstAgeDays);
        QFETCH(int, maxEntriesInBytes);
        QFETCH(bool, firstKept);
        const QByteArray body = png(Qt::green);
        const auto url = [](int i) { return QStringLiteral("https://covers.example/%1.png").arg(i); };
        store(url(0), body);
        const QStringList first = keptEntries(cacheDir->path());
        QCOMPARE(first.size(), 1);
        // Stored before all others, and as long ago as the row says (a minute more).
        setStored(first.constFirst(), QDateTime::currentDateTime().addDays(-firstAgeDays).addSecs(-60));
        HttpClient::setCacheFolder(cacheDir->path()); // the next start
        auto *cache = qobject_cast<QNetworkDiskCache *>(HttpClient::network()->cache());
        QVERIFY(cache);
        const qint64 entryBytes = QFileInfo(first.constFirst()).size();
        if (maxEntriesInBytes > 0)
            cache->setMaximumCacheSize(entryBytes * maxEntriesInBytes + entryBytes / 2);
        for (int i = 1; i < entries; ++i)
            store(url(i), body);

        QCOMPARE(cache->metaData(QUrl(url(0))).isValid(), firstKept);
        const QStringList kept = keptEntries(cacheDir->path());
        QVERIFY(kept.size() <= CoverDiskCache::maxFiles);
        QCOMPARE(kept.size() == entries, firstKept);
        qint64 bytes = 0;
        for (const QString &file : kept)
            bytes += QFileInfo(file).size();
        QVERIFY(bytes <= cache->maximumCacheSize());
    }

    // The covers of a screen go out together: six at a time to one host, as
    // many connections as Qt opens to it, while another host gets its own; no
    // more than ten in all.
    void coversGoOutTogetherSixPerHost()
    {
        LoopbackServer one;
        LoopbackServer other;
        LoopbackServer::Reply never;
        never.never = true;
        ImageCache cache(nullptr);
        const auto ask = [&](LoopbackServer &server, int n) {
            const QString path = QStringLiteral("/%1.png").arg(n);
            server.route(path, never);
            cache.fetch(server.url(path).toString(), card, nullptr, [](const QImage &, const QString &) {});
        };
        for (int n = 0; n < 8; ++n)
            ask(one, n);
        for (int n = 0; n < 3; ++n)
            ask(other, n);
        QTRY_COMPARE(other.received().size(), 2);
        QTRY_COMPARE(one.received().size(), 6);
        // Ten downloads are open and none ends: Qt holds two of one's, and
        // other's third waits for a free download, so nothing more goes out.
        QCOMPARE(ImageCache::maxDownloads, 10);
        expectQuietFor(500);
        QCOMPARE(one.received().size(), 6);
        QCOMPARE(other.received().size(), 2);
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
        ImageCache cache(nullptr);
        QVERIFY(fetch(cache, url).startsWith(QLatin1String("failed")));
        QCOMPARE(keptEntries(cacheDir->path()), QStringList());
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

    // An address that is not one for a cover is neither fetched nor looked up
    // in the HTTP cache: the placeholder shows. An HTTP proxy on this machine stands in for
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
        // A picture kept in the HTTP cache at that address would show if the cache were asked.
        store(url, png(Qt::red));
        const QStringList kept = keptEntries(cacheDir->path());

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
        QVERIFY(proxy.heads().isEmpty());
        QCOMPARE(keptEntries(cacheDir->path()), kept);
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
