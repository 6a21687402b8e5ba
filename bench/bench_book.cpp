// The book window against a bare WebEngine window loading the same stand-in
// book page. Each round starts two fresh processes, in a rotating order: one
// runs the client's main window and opens the book window as a tap does
// (WebViewFactory::launch, as BookLauncher does), the other is a bare Qt Quick
// Window holding a WebEngineView. Each times tap → page load finished for a
// first (cold Chromium) and a second (warm) opening, and reads the memory of
// its process tree with one window open. Then leaks: the client opens and
// closes its book window --cycles times (default 20): resident growth of the
// main process after a warm-up of 5, and the renderer processes left behind.
//
// Every child has data folders of its own (a first start: the client's web
// profile is made anew); with --returning the client's children share one data
// folder, made by an uncounted warm-up child, as a returning user's. The cache
// folder (Mesa's compiled shaders) is shared by all and warmed first.
//
//   bench_book [--rounds N] [--cycles C] [--returning]
//   (offscreen unless DISPLAY or QT_QPA_PLATFORM is set)

#include "app/app_context.h"
#include "app/qml_engine.h"
#include "bench_common.h"
#include "theme/fonts.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <csignal>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

constexpr int kWarmUpCycles = 5;

// Opens the page in a new window; returns the window's closer once loaded (or nothing).
using Opener = std::function<std::function<void()>(const QString &url)>;

// What one child process measures and prints as "RESULT key value" lines.
int measure(const Opener &open, const QString &url, int cycles)
{
    auto timedOpen = [&](double &ms) {
        QElapsedTimer tap;
        tap.start();
        std::function<void()> close = open(url);
        ms = tap.nsecsElapsed() / 1e6;
        return close;
    };
    double cold = 0, warm = 0;
    std::function<void()> close = timedOpen(cold);
    if (!close)
        return 1;
    close();
    QTest::qWait(500);
    close = timedOpen(warm);
    if (!close)
        return 1;
    QTest::qWait(1000);
    const bench::TreeMemory tree = bench::treeMemory(QCoreApplication::applicationPid());
    close();
    std::printf("RESULT cold %.2f\nRESULT warm %.2f\nRESULT tree_rss_mb %.1f\nRESULT tree_pss_mb %.1f\n"
                "RESULT processes %d\n",
        cold, warm, tree.rssKb / 1024.0, tree.pssKb / 1024.0, tree.processes);
    if (cycles > 0) {
        qint64 afterWarmUp = 0;
        for (int i = 1; i <= cycles; ++i) {
            QTest::qWait(300);
            std::function<void()> c = open(url);
            if (!c)
                return 1;
            c();
            std::fprintf(stderr, "cycle %d: VmRSS %.1f MB\n", i, bench::statusKb(0, "VmRSS:") / 1024.0);
            if (i == kWarmUpCycles) {
                QTest::qWait(1000);
                afterWarmUp = bench::statusKb(0, "VmRSS:");
            }
        }
        QTest::qWait(2000); // time for Chromium to end the last renderer
        const qint64 end = bench::statusKb(0, "VmRSS:");
        std::printf("RESULT growth_mb %.2f\nRESULT renderers_left %d\n", (end - afterWarmUp) / 1024.0,
            bench::rendererCount(QCoreApplication::applicationPid()));
    }
    std::fflush(stdout);
    return 0;
}

int clientChild(int argc, char **argv, const QString &url, int cycles)
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadPackagedFonts();
    AppContext context(AppConfig::load({}).config);
    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    QSignalSpy opened(&context, &AppContext::storeOpened);
    context.openStore();
    if (!opened.wait(10000))
        return 1;
    engine.load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
    auto *main = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!main)
        return 1;
    context.startUi();
    (void)QTest::qWaitForWindowExposed(main);
    QTest::qWait(3000); // the sign-in screen
    return measure(
        [&](const QString &address) -> std::function<void()> {
            WebViewWindow *window = WebViewFactory::launch(&engine, main, address);
            if (!window)
                return {};
            QSignalSpy loaded(window, &WebViewWindow::loadFinished);
            if (!loaded.wait(30000) || !loaded.first().first().toBool())
                return {};
            return [window] {
                QSignalSpy closed(window, &WebViewWindow::closed);
                window->close();
                closed.wait(5000);
            };
        },
        url, cycles);
}

int bareChild(int argc, char **argv, const QString &url, int cycles)
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QTest::qWait(3000); // as the client's sign-in screen
    return measure(
        [&](const QString &address) -> std::function<void()> {
            QQmlComponent component(&engine);
            component.setData(R"(
import QtQuick
import QtWebEngine
Window {
    id: win
    signal done(bool ok)
    width: 1280; height: 800; visible: true
    property alias url: view.url
    WebEngineView {
        id: view
        anchors.fill: parent
        // The page's prompt() is answered, as the client does, not shown.
        onJavaScriptDialogRequested: request => { request.accepted = true; request.dialogAccept("") }
        onLoadingChanged: info => {
            if (info.status !== WebEngineView.LoadStartedStatus)
                win.done(info.status === WebEngineView.LoadSucceededStatus)
        }
    }
}
)",
                QUrl());
            QObject *window = component.beginCreate(engine.rootContext());
            if (!window)
                return {};
            QSignalSpy loaded(window, SIGNAL(done(bool)));
            window->setProperty("url", QUrl(address));
            component.completeCreate();
            if (!loaded.wait(30000) || !loaded.first().first().toBool())
                return {};
            return [window] {
                qobject_cast<QQuickWindow *>(window)->close();
                delete window;
                QTest::qWait(0);
            };
        },
        url, cycles);
}

// One child run: its RESULT lines.
// dataDir: the client's data folder, or empty for a new one.
QHash<QString, double> runChild(const QString &self, const QString &mode, const QString &url, int cycles,
    const QProcessEnvironment &base, const QString &dataDir = {})
{
    QTemporaryDir dir;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("RUVO_DATA_DIR"), dataDir.isEmpty() ? dir.path() : dataDir);
    env.insert(QStringLiteral("RUVO_SECRET_STORE"), QStringLiteral("file"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--child"), mode, url, QString::number(cycles)});
    child.waitForFinished(300000);
    QHash<QString, double> out;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts.at(0) == "RESULT")
            out.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) {
        const QString url = QString::fromLocal8Bit(argv[3]);
        const int cycles = atoi(argv[4]);
        return qstrcmp(argv[2], "client") == 0 ? clientChild(argc, argv, url, cycles)
                                               : bareChild(argc, argv, url, cycles);
    }
    QCoreApplication app(argc, argv);
    int rounds = 7, cycles = 20;
    const QStringList args = app.arguments();
    const bool returning = args.contains(QStringLiteral("--returning"));
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--cycles"))
            cycles = std::max(0, args.at(i + 1).toInt());
    }

    // The stand-in service serves the book page.
    QTemporaryDir standinData;
    QProcess standin;
    standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standin.start(QStringLiteral(STANDIN_BIN),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--gateway-port"), QStringLiteral("0"),
            QStringLiteral("--data"), standinData.path(), QStringLiteral("--quiet")});
    QString apiBase;
    QByteArray printed;
    while (!printed.contains("# ready") && standin.waitForReadyRead(20000))
        printed += standin.readAllStandardOutput();
    for (const QByteArray &line : printed.split('\n')) {
        if (line.startsWith("RUVO_API_BASE_URL="))
            apiBase = QString::fromUtf8(line.mid(18)).remove(QLatin1Char('\''));
    }
    if (apiBase.isEmpty()) {
        std::printf("the stand-in service did not start\n");
        return 1;
    }
    const QString url = QUrl(apiBase).resolved(QUrl(QStringLiteral("/books/2"))).toString();
    const QString platform = QGuiApplication::platformName().isEmpty()
        ? qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"))
        : QGuiApplication::platformName();
    std::printf("book page %s, platform %s, %d rounds\n", qPrintable(url), qPrintable(platform), rounds);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir cache, returningData;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    const QString clientData = returning ? returningData.path() : QString();
    const QString self = app.applicationFilePath();
    // Warms the shared caches (and makes the returning user's folder); not counted.
    runChild(self, QStringLiteral("client"), url, 0, env, clientData);
    runChild(self, QStringLiteral("bare"), url, 0, env);
    QList<double> cold[2], warm[2], rss[2], pss[2];
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int c = (round + k) % 2;
            const QHash<QString, double> r = c == 0 ? runChild(self, QStringLiteral("client"), url, 0, env, clientData)
                                                    : runChild(self, QStringLiteral("bare"), url, 0, env);
            if (!r.contains(QStringLiteral("cold"))) {
                std::printf("round %d: the %s window did not load the page\n", round + 1, c == 0 ? "client" : "bare");
                return 1;
            }
            cold[c].append(r.value(QStringLiteral("cold")));
            warm[c].append(r.value(QStringLiteral("warm")));
            rss[c].append(r.value(QStringLiteral("tree_rss_mb")));
            pss[c].append(r.value(QStringLiteral("tree_pss_mb")));
        }
        std::printf("round %d: cold %.0f / %.0f ms, warm %.0f / %.0f ms, tree PSS %.0f / %.0f MB (client / bare)\n",
            round + 1, cold[0].last(), cold[1].last(), warm[0].last(), warm[1].last(), pss[0].last(), pss[1].last());
        std::fflush(stdout);
    }
    const char *baseline = "bare WebEngine window, same page";
    const QByteArray method = "tap to loadingChanged(succeeded), in process, " + platform.toUtf8()
        + (returning ? ", the client's data folder kept" : ", new data folders");
    bench::printRatio("book", "book window cold (first opening)", baseline, method, "ms", cold[0], cold[1]);
    bench::printRatio("book", "book window warm (second opening)", baseline, method, "ms", warm[0], warm[1]);
    bench::printRatio(
        "book", "process tree RSS, one book window", baseline, "sum of VmRSS of the tree", "MB", rss[0], rss[1]);
    bench::printRatio(
        "book", "process tree PSS, one book window", baseline, "sum of PSS of the tree", "MB", pss[0], pss[1]);

    if (cycles > 0) {
        const QHash<QString, double> client = runChild(self, QStringLiteral("client"), url, cycles, env);
        const QByteArray leakMethod = "VmRSS after " + QByteArray::number(cycles) + " open/close cycles minus after "
            + QByteArray::number(kWarmUpCycles);
        bench::printFigure("leaks", "book window open/close: RSS growth", "< 5 MB", leakMethod, "MB",
            {client.value(QStringLiteral("growth_mb"), -1)});
        bench::printFigure("leaks", "book window: renderer processes left", "0",
            "--type=renderer children 2 s after the last close", "processes",
            {client.value(QStringLiteral("renderers_left"), -1)});
    }
    standin.kill();
    standin.waitForFinished();
    return 0;
}
