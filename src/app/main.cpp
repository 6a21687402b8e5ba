#include "app/app_context.h"
#include "app/qml_engine.h"
#include "utils/app_config.h"
#include "utils/fonts.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <optional>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Tells the user why the client cannot start, in a window of its own.
void showStartupError(QQmlApplicationEngine &engine, const QString &message)
{
    std::fprintf(stderr, "ruvo: %s\n", qPrintable(message));
    engine.setInitialProperties({{QStringLiteral("message"), message}});
    engine.load(QUrl(QStringLiteral("qrc:/Ruvo/core/StartupError.qml")));
    if (engine.rootObjects().isEmpty())
        QGuiApplication::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    // Chromium shows page content to screen readers on Linux only when asked;
    // a user's own setting wins.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
#endif
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("RUVO"));
    QGuiApplication::setApplicationName(QStringLiteral("ruvo"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadPackagedFonts();

    const AppConfig::Result settings = AppConfig::load(QGuiApplication::arguments());
    // Declared before the engine, so the screens go before the parts they bind to.
    std::optional<AppContext> context;
    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    if (!settings.error.isEmpty()) {
        showStartupError(engine, QStringLiteral("The settings are not usable: ") + settings.error);
        return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
    }

    context.emplace(settings.config);
    QObject::connect(&*context, &AppContext::storeOpened, &app, [&](bool ok, const QString &error) {
        if (!ok) {
            showStartupError(engine, error); // in Arabic: which folder, and what to do
            return;
        }
        engine.load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
        if (engine.rootObjects().isEmpty()) {
            QGuiApplication::exit(1);
            return;
        }
        context->startUi();
    });
    context->openStore();
    return QGuiApplication::exec();
}
