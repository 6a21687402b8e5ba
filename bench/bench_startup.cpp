// Start-up cost of the client: settings, session store, QML root and the first
// frame of the splash screen, with the process's peak memory.
//   bench_startup [runs]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "app/app_context.h"
#include "app/qml_engine.h"
#include "utils/fonts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Milliseconds from an empty program state to the splash screen's first frame.
double firstFrameMs(const QString &dataDir)
{
    QElapsedTimer clock;
    clock.start();
    QProcessEnvironment env;
    env.insert(QStringLiteral("RUVO_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("RUVO_SECRET_STORE"), QStringLiteral("file"));
    AppContext context(AppConfig::load({}, env).config);
    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    bool framed = false;
    QObject::connect(&context, &AppContext::storeOpened, [&] {
        engine.load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QObject::connect(window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
        context.startUi();
    });
    context.openStore();
    while (!framed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QElapsedTimer fonts;
    fonts.start();
    loadPackagedFonts();
    const double fontMs = fonts.nsecsElapsed() / 1e6;
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        times.append(firstFrameMs(dir.path()));
    }
    const double first = times.first();
    std::sort(times.begin(), times.end());
    std::printf("fonts loaded in %.1f ms\n", fontMs);
    std::printf(
        "splash first frame: first run %.1f ms, median of %d runs %.1f ms\n", first, runs, times.at(times.size() / 2));
    std::printf("peak memory (VmHWM): %ld kB\n", peakRssKb());
    return 0;
}
