// Times the catalogue screens with large answers: the home tab with 1,000
// classes and a class books grid with 1,000 books, from the answer's arrival to
// the first frame drawn with it; frame times while the grids scroll; and the
// cover downloads of a first and a second showing of the same grid, and the
// cover traffic of the grid after a restart, with the covers fresh and a day
// later (stale: asked with their ETag, answered 304). Every time
// is printed as a ratio to the first frame of an empty screen (a plain
// rectangle over the window) made in the same run just before it, and the
// scrolling frames to the frames of that empty screen redrawn.
// Then the CPU ticks and frames of the home tab left idle, and the resident
// growth over home → class → semester → books → back cycles.
//   bench_catalogue [runs] [--cycles N] [--idle-s S]
//   (offscreen by default; under xvfb-run for OpenGL)

#include "app/app_context.h"
#include "app/qml_engine.h"
#include "bench_common.h"
#include "controllers/classes_controller.h"
#include "controllers/user_books_controller.h"
#include "covers/image_cache.h"
#include "loopback_server.h"
#include "models/class_card.h"
#include "services/http/http_client.h"
#include "settings/app_folders.h"
#include "theme/fonts.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

constexpr int kClasses = 1000;
constexpr int kBooks = 1000;
constexpr int kCovers = 60; // distinct cover addresses among the books

QByteArray classesAnswer()
{
    QJsonArray classes;
    for (int i = 0; i < kClasses; ++i)
        classes.append(QJsonObject {{"id", QString::number(i + 1)}, {"title", QStringLiteral("الصف %1").arg(i + 1)}});
    return QJsonDocument(QJsonObject {{"status", "success"}, {"classes", classes}, {"teachers", QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}

QByteArray booksAnswer(const QUrl &base)
{
    QJsonArray first;
    for (int i = 0; i < kBooks; ++i) {
        first.append(QJsonObject {{"id", QString::number(i + 1)},
            {"url", base.resolved(QUrl(QStringLiteral("/books/%1").arg(i))).toString()},
            {"name", QStringLiteral("كتاب %1").arg(i + 1)}, {"title", QStringLiteral("كتاب")}, {"class", "1"},
            {"semeter", "1"},
            {"img", base.resolved(QUrl(QStringLiteral("/covers/%1.png").arg(i % kCovers))).toString()}});
    }
    return QJsonDocument(
        QJsonObject {{"status", "success"}, {"data", QJsonObject {{"first", first}, {"second", QJsonArray()}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray coverPng(int n)
{
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 120, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    if (!root || !root->isVisible())
        return out;
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out.append(findAll(child, name));
    return out;
}

// Milliseconds from now to the next frame the window swaps.
double untilNextFrame(QQuickWindow *window, const QElapsedTimer &since)
{
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(5000);
    return since.nsecsElapsed() / 1e6;
}

// Scrolls the flickable by step per frame for frames frames; the frame intervals.
QList<double> scrollFrames(QQuickWindow *window, QQuickItem *flickable, int frames)
{
    QList<double> intervals;
    QElapsedTimer timer;
    qreal y = 0;
    const qreal max = flickable->property("contentHeight").toReal() - flickable->height();
    timer.start();
    for (int i = 0; i < frames; ++i) {
        y = std::min(max, y + 40);
        flickable->setProperty("contentY", y);
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        swapped.wait(1000);
        intervals.append(timer.nsecsElapsed() / 1e6);
        timer.restart();
    }
    return intervals;
}

// The baseline: an empty screen (a plain rectangle over the whole window) made,
// and the milliseconds to its first frame; it is gone again on return.
double emptyScreenFrame(QQmlEngine &engine, QQuickWindow *window, QList<double> *redraws = nullptr)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { color: \"white\"; z: 1000 }", QUrl());
    QElapsedTimer made;
    made.start();
    auto *screen = qobject_cast<QQuickItem *>(component.create());
    screen->setParentItem(window->contentItem());
    screen->setSize(window->contentItem()->size());
    const double ms = untilNextFrame(window, made);
    if (redraws) {
        // Frame intervals of the empty screen, redrawn as the scrolling redraws.
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 120; ++i) {
            screen->setProperty("color", i % 2 ? QColor(Qt::white) : QColor(254, 254, 254));
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            swapped.wait(1000);
            redraws->append(timer.nsecsElapsed() / 1e6);
            timer.restart();
        }
    }
    delete screen;
    QElapsedTimer gone;
    gone.start();
    untilNextFrame(window, gone);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    loadPackagedFonts();
    int runs = 7, cycles = 50, idleS = 30;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--cycles") && i + 1 < args.size())
            cycles = std::max(0, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--idle-s") && i + 1 < args.size())
            idleS = std::max(0, args.at(++i).toInt());
        else if (args.at(i).toInt() > 0)
            runs = args.at(i).toInt();
    }

    LoopbackServer server;
    const QByteArray classes = classesAnswer();
    const QByteArray books = booksAnswer(server.url());
    int coverRequests = 0;
    struct CoverTraffic
    {
        int requests = 0;
        int notModified = 0;
        qint64 bodyBytes = 0;
    } traffic;
    server.route(QStringLiteral("/new-api/App.php"), [&](const LoopbackServer::Received &r) {
        const QByteArray action = r.field(QStringLiteral("Action"));
        if (action == "ListClasses")
            return LoopbackServer::Reply(200, classes);
        if (action == "ListUserBooks")
            return LoopbackServer::Reply(200, books);
        return LoopbackServer::Reply(200, R"({"status":"success"})");
    });
    for (int n = 0; n < kCovers; ++n) {
        const QByteArray png = coverPng(n);
        const QByteArray etag = '"' + QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex() + '"';
        server.route(QStringLiteral("/covers/%1.png").arg(n),
            [png, etag, &coverRequests, &traffic](const LoopbackServer::Received &r) {
                ++coverRequests;
                ++traffic.requests;
                const bool unchanged = r.header("If-None-Match") == etag;
                LoopbackServer::Reply reply(unchanged ? 304 : 200, unchanged ? QByteArray() : png, "image/png");
                traffic.notModified += unchanged ? 1 : 0;
                traffic.bodyBytes += reply.body.size();
                reply.headers = {{"ETag", etag}, {"Cache-Control", "public, max-age=86400"}};
                return reply;
            });
    }

    QTemporaryDir data;
    QProcessEnvironment env;
    env.insert("RUVO_DATA_DIR", data.path());
    env.insert("RUVO_SECRET_STORE", "file");
    env.insert("RUVO_LEGACY_URL", server.url(QStringLiteral("/new-api/App.php")).toString());
    env.insert("RUVO_API_BASE_URL", server.url(QStringLiteral("/api/")).toString());
    const AppConfig::Result settings = AppConfig::load({}, env);
    AppContext context(settings.config);
    QSignalSpy opened(&context, &AppContext::storeOpened);
    context.openStore();
    opened.wait(5000);
    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->resize(1280, 800);
    (void)QTest::qWaitForWindowExposed(window);
    Navigator &nav = context.navigator();
    ControllerRegistry &registry = context.registry();

    std::printf("platform %s, %d runs\n", qPrintable(QGuiApplication::platformName()), runs);

    // Home tab: answer of 1,000 classes to the first frame with the grid.
    QList<double> homeFrames, homeEmpty, semesterEmpty, gridEmpty, emptyRedraws;
    int classCards = 0;
    for (int run = 0; run < runs; ++run) {
        homeEmpty.append(emptyScreenFrame(engine, window));
        nav.replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
        auto *controller = registry.find<ClassesController>();
        QElapsedTimer answered;
        QObject::connect(controller, &Controller::changed, controller, [&] {
            if (!controller->isLoading() && !answered.isValid())
                answered.start();
        });
        (void)QTest::qWaitFor([&] { return answered.isValid(); }, 10000);
        homeFrames.append(untilNextFrame(window, answered));
        classCards = int(findAll(window->contentItem(), QStringLiteral("classCard")).size());
        QTest::qWait(100);
    }
    QQuickItem *classGrid = findAll(window->contentItem(), QStringLiteral("classesGrid")).value(0);
    emptyScreenFrame(engine, window, &emptyRedraws);
    const QList<double> homeScroll = classGrid ? scrollFrames(window, classGrid, 120) : QList<double>();

    // Class books: answer of 1,000 books, then the grid's first frame.
    QList<double> semesterFrames, gridFrames;
    QList<int> coverDownloads;
    QQuickItem *bookGrid = nullptr;
    QList<double> booksScroll;
    for (int run = 0; run < runs; ++run) {
        semesterEmpty.append(emptyScreenFrame(engine, window));
        coverRequests = 0; // the first run starts with empty caches; later ones have the covers
        nav.push(QStringLiteral("SemesterScreen"),
            {{"classModel", QVariant::fromValue(ClassCard {QStringLiteral("1"), QStringLiteral("الصف 1")})}},
            Navigator::FreshControllers);
        auto *books = registry.find<UserBooksController>();
        QElapsedTimer answered;
        QObject::connect(books, &Controller::changed, books, [&] {
            if (!books->isLoading() && !answered.isValid())
                answered.start();
        });
        (void)QTest::qWaitFor([&] { return answered.isValid(); }, 10000);
        semesterFrames.append(untilNextFrame(window, answered));

        // Two showings of the same grid: the covers of the first only.
        for (int showing = 0; showing < 2; ++showing) {
            if (showing == 0)
                gridEmpty.append(emptyScreenFrame(engine, window));
            QElapsedTimer pushed;
            pushed.start();
            nav.push(QStringLiteral("ClassBooksScreen"),
                {{"semester", QVariantMap {{"id", "1"}, {"title", "الفصل الأول"}}},
                    {"books", QVariant::fromValue(books->firstSemesterBooks())}});
            const double frame = untilNextFrame(window, pushed);
            if (showing == 0)
                gridFrames.append(frame);
            (void)QTest::qWaitFor(
                [&] {
                    const QList<QQuickItem *> covers = findAll(window->contentItem(), QStringLiteral("cover"));
                    return !covers.isEmpty() && std::all_of(covers.cbegin(), covers.cend(), [](QQuickItem *c) {
                        return c->property("status").toString() == QLatin1String("loaded");
                    });
                },
                10000);
            coverDownloads.append(coverRequests);
            if (showing == 0)
                std::printf("run %d: covers on screen %lld, downloads %d\n", run + 1,
                    qsizetype(findAll(window->contentItem(), QStringLiteral("cover")).size()), coverRequests);
            if (run == runs - 1 && showing == 1) {
                bookGrid = findAll(window->contentItem(), QStringLiteral("booksGrid")).value(0);
                booksScroll = bookGrid ? scrollFrames(window, bookGrid, 120) : QList<double>();
                std::printf("book cards made for 1,000 books: %lld\n",
                    qsizetype(findAll(window->contentItem(), QStringLiteral("bookCard")).size()));
            }
            nav.back();
            QTest::qWait(50);
        }
        nav.back();
        QTest::qWait(50);
    }

    // The grid's covers after a restart: an image cache with nothing in memory
    // asks for them, over the HTTP cache where the first showing left them.
    // (The app-wide image cache stays: the screens' engine holds it.)
    const qint64 firstBytes = traffic.bodyBytes; // every cover shown so far, downloaded once
    QList<QUrl> kept;
    for (int n = 0; n < kCovers; ++n) {
        const QUrl url = server.url(QStringLiteral("/covers/%1.png").arg(n));
        if (HttpClient::network()->cache()->metaData(url).isValid())
            kept.append(url);
    }
    const auto afterRestart = [&](const char *when) {
        HttpClient::setCacheFolder(AppFolders::covers(settings.config));
        traffic = CoverTraffic();
        ImageCache restarted(nullptr);
        int shown = 0;
        for (const QUrl &url : std::as_const(kept))
            restarted.fetch(url.toString(), QSize(200, 280), nullptr,
                [&shown](const QImage &image, const QString &) { shown += image.isNull() ? 0 : 1; });
        (void)QTest::qWaitFor([&] { return shown == kept.size(); }, 10000);
        std::printf("covers after a restart, %s: %d of %lld shown, %d requests (%d answered 304), "
                    "%lld body bytes (their first download: %lld)\n",
            when, shown, kept.size(), traffic.requests, traffic.notModified, traffic.bodyBytes, firstBytes);
    };
    afterRestart("fresh");
    // A day later the kept covers are stale.
    for (const QUrl &url : std::as_const(kept)) {
        QNetworkCacheMetaData meta = HttpClient::network()->cache()->metaData(url);
        meta.setExpirationDate(QDateTime::currentDateTime().addDays(-1));
        HttpClient::network()->cache()->updateMetaData(meta);
    }
    afterRestart("a day later");

    const char *empty = "empty screen's first frame";
    const QByteArray method = "frameSwapped in process, " + QGuiApplication::platformName().toUtf8();
    bench::printRatio(
        "catalogue", "home tab, 1,000 classes: answer to frame", empty, method, "ms", homeFrames, homeEmpty);
    bench::printRatio("catalogue", "semester screen, 1,000 books: answer to frame", empty, method, "ms", semesterFrames,
        semesterEmpty);
    bench::printRatio(
        "catalogue", "class books grid, 1,000 books: open to frame", empty, method, "ms", gridFrames, gridEmpty);
    bench::printRatio("catalogue", "home tab scrolling 40 px/frame: interval", "empty screen redrawn: interval", method,
        "ms", homeScroll, emptyRedraws);
    bench::printRatio("catalogue", "class books scrolling 40 px/frame: interval", "empty screen redrawn: interval",
        method, "ms", booksScroll, emptyRedraws);
    std::printf("delegates made: %d class cards for 1,000 classes\n", classCards);
    for (int run = 0; run < runs; ++run)
        std::printf("covers downloaded, run %d: first showing %d, second showing %d more\n", run + 1,
            coverDownloads.at(2 * run), coverDownloads.at(2 * run + 1) - coverDownloads.at(2 * run));

    // Idle on the home tab: nothing should animate or poll.
    if (idleS > 0) {
        nav.replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
        QTest::qWait(2000);
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        const qint64 ticks = bench::cpuTicks();
        QTest::qWait(idleS * 1000);
        const QByteArray idleMethod = "utime+stime of this process over " + QByteArray::number(idleS) + " s";
        bench::printFigure(
            "idle", "CPU ticks idle on the home tab", "0", idleMethod, "ticks", {double(bench::cpuTicks() - ticks)});
        bench::printFigure(
            "idle", "frames drawn idle on the home tab", "0", "frameSwapped", "frames", {double(frames.size())});
    }

    // Leaks: home → class (semesters) → semester (books) → back → back.
    if (cycles > 0) {
        const int warmUp = std::min(10, cycles);
        qint64 afterWarmUp = 0;
        for (int i = 1; i <= cycles; ++i) {
            nav.push(QStringLiteral("SemesterScreen"),
                {{"classModel", QVariant::fromValue(ClassCard {QStringLiteral("1"), QStringLiteral("الصف 1")})}},
                Navigator::FreshControllers);
            auto *books = registry.find<UserBooksController>();
            (void)QTest::qWaitFor([&] { return books && !books->isLoading(); }, 10000);
            QTest::qWait(20);
            nav.push(QStringLiteral("ClassBooksScreen"),
                {{"semester", QVariantMap {{"id", "1"}, {"title", "الفصل الأول"}}},
                    {"books", QVariant::fromValue(books->firstSemesterBooks())}});
            QTest::qWait(50);
            nav.back();
            QTest::qWait(20);
            nav.back();
            QTest::qWait(50);
            if (i == warmUp) {
                QTest::qWait(500);
                afterWarmUp = bench::statusKb(0, "VmRSS:");
            }
        }
        QTest::qWait(500);
        const QByteArray leakMethod
            = "VmRSS after " + QByteArray::number(cycles) + " cycles minus after " + QByteArray::number(warmUp);
        bench::printFigure("leaks", "home-class-semester-books-back: RSS growth", "< 5 MB", leakMethod, "MB",
            {(bench::statusKb(0, "VmRSS:") - afterWarmUp) / 1024.0});
    }
    return 0;
}
