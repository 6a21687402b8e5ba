// One run of the client's web windows, for tst_web_storage: opens a book
// window on a page, does one thing with the page's local storage, prints what
// it read and quits, so the next run starts as after a restart.
//   web_storage_child <web folder> <page url> set <value> | get | clear-open | clear-closed
#include "app/qml_engine.h"
#include "settings/app_config.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    AppConfig config;
    config.webDir = args.at(1);
    config.cacheDir = args.at(1) + QStringLiteral("/cache");
    AppConfig::setCurrent(config);
    const QString action = args.at(3);

    if (action == QLatin1String("clear-closed")) {
        WebViewFactory::clearAll(); // no window has the folder open in this run
        return 0;
    }

    QQmlEngine engine;
    prepareQmlEngine(engine);
    WebViewWindow *window = WebViewFactory::launch(&engine, nullptr, args.at(2));
    if (!window)
        return 3;
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(4); });
    QObject::connect(window, &WebViewWindow::loadFinished, &app, [&](bool ok) {
        if (!ok)
            return QCoreApplication::exit(5);
        QString script = QStringLiteral("localStorage.getItem('kept')");
        if (action == QLatin1String("set"))
            script = QStringLiteral("localStorage.setItem('kept', %1); localStorage.getItem('kept')")
                         .arg(QLatin1Char('\'') + args.value(4) + QLatin1Char('\''));
        window->runJavaScript(script, [&](const QVariant &value) {
            std::printf("%s\n", value.isNull() ? "<none>" : qPrintable(value.toString()));
            std::fflush(stdout);
            if (action == QLatin1String("clear-open")) {
                WebViewFactory::clearAll();
                // The page's own clearing runs in its renderer: read back once it has.
                window->runJavaScript(QStringLiteral("localStorage.getItem('kept')"),
                    [](const QVariant &) { QCoreApplication::exit(0); });
                return;
            }
            QCoreApplication::exit(0);
        });
    });
    return app.exec();
}
