// Covers held in memory are bounded in bytes, not in count: sixteen covers of
// 5700×5700 pixels (each a small file on the wire) shown at card size in a
// real scene take tens of megabytes, not gigabytes; shown large, the memory
// keeps as many as its budget holds.
#include "loopback_server.h"
#include "test_probe.h"

#include "app/qml_engine.h"
#include "covers/image_cache.h"
#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

constexpr int coverCount = 16;
constexpr int coverSide = 5700;

// Resident memory of this process in bytes; -1 where /proc is not there.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// A mostly uniform picture: about 100 KB as PNG, 130 MB once decoded whole.
QByteArray hugeCover()
{
    QImage image(coverSide, coverSide, QImage::Format_RGB32);
    image.fill(QColor(0xAF, 0x4F, 0x98));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, coverSide / 2, coverSide / 3), QColor(0x82, 0x44, 0x8C));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

class TestCoverMemory : public QObject
{
    Q_OBJECT

    LoopbackServer server;
    std::unique_ptr<TestApp> app;

private slots:
    void initTestCase()
    {
        const QByteArray png = hugeCover();
        QVERIFY(png.size() < AppConfig::current().maxCoverBytes);
        for (int i = 0; i < coverCount; ++i)
            server.route(QStringLiteral("/covers/%1.png").arg(i), LoopbackServer::Reply(200, png, "image/png"));
        app = std::make_unique<TestApp>();
        TestProbe::resetImageCache();
    }

    void hugeCoversAtCardSizeTakeLittleMemory()
    {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQuickWindow window;
        window.resize(1000, 1200);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "import Ruvo\n"
                          "Grid {\n"
                          "  property string base\n"
                          "  columns: 4\n"
                          "  Repeater {\n"
                          "    model: 0\n"
                          "    objectName: 'covers'\n"
                          "    CachedImage { required property int index; width: 200; height: 280\n"
                          "      imageUrl: parent.base + index + '.png'; topRadius: index % 2 ? 16 : 0 }\n"
                          "  }\n"
                          "}\n",
            QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{"base", server.url("/covers/").toString()}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *grid = qobject_cast<QQuickItem *>(root.get());
        grid->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QTRY_VERIFY(!frames.isEmpty());
        const qint64 before = residentBytes();

        // Every other cover has rounded corners: both ways of the provider.
        root->findChild<QObject *>(QStringLiteral("covers"))->setProperty("model", coverCount);
        const auto covers = [&] {
            QList<QQuickItem *> out;
            for (QQuickItem *child : grid->childItems()) {
                if (child->property("imageUrl").isValid())
                    out.append(child);
            }
            return out;
        };
        QTRY_COMPARE(covers().size(), coverCount);
        const auto loaded = [&] {
            const QList<QQuickItem *> all = covers();
            return std::all_of(all.cbegin(), all.cend(),
                [](QQuickItem *c) { return c->property("status").toString() == QLatin1String("loaded"); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 180000);
        frames.clear();
        window.update();
        QTRY_VERIFY(!frames.isEmpty()); // drawn: the textures are made
        const qint64 after = residentBytes();
        if (before < 0 || after < 0)
            QSKIP("no /proc/self/statm here: resident memory unknown");
        const qint64 growth = after - before;
        qInfo("resident memory: %lld MB before the covers, %lld MB after (+%lld MB)", before >> 20, after >> 20,
            growth >> 20);
        QVERIFY2(growth < 100 * 1024 * 1024, qPrintable(QStringLiteral("+%1 MB").arg(growth >> 20)));
    }

    // Shown large, the same covers outgrow the memory's budget: the oldest go.
    void memoryKeepsToItsBudgetInBytes()
    {
        ImageCache &cache = *ImageCache::instance();
        const QSize large(2048, 2048); // 16 MB a picture once decoded
        const auto url = [this](int i) { return server.url(QStringLiteral("/covers/%1.png").arg(i)).toString(); };
        int loaded = 0;
        int wrongSize = 0; // counted, not compared in the callback: a failure there would not end the wait
        for (int i = 0; i < coverCount; ++i) {
            cache.fetch(url(i), large, nullptr, [&](const QImage &image, const QString &) {
                wrongSize += image.size() == large ? 0 : 1;
                ++loaded;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(loaded, coverCount, 180000);
        QCOMPARE(wrongSize, 0);
        QVERIFY(cache.memoryBytes() <= ImageCache::maxMemoryBytes);
        QVERIFY(cache.memoryBytes() >= 2 * qint64(large.width()) * large.height() * 4);
        int kept = 0;
        for (int i = 0; i < coverCount; ++i)
            kept += cache.inMemory(url(i), large) ? 1 : 0;
        QVERIFY2(kept < coverCount, qPrintable(QString::number(kept)));
    }
};

QTEST_MAIN(TestCoverMemory)
#include "tst_cover_memory.moc"
