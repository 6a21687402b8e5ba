#include "app/app_context.h"
#include "app/qml_engine.h"
#include "core/single_instance.h"
#include "core/window_geometry.h"
#include "logging/log_file.h"
#include "settings/app_config.h"
#include "settings/app_folders.h"
#include "settings/command_line.h"
#include "theme/fonts.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <optional>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/app-icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Tells the user why the client cannot start, in a window of its own.
void showStartupError(QQmlApplicationEngine &engine, const QString &message)
{
    qCritical().noquote() << "ruvo:" << message;
    engine.setInitialProperties({{QStringLiteral("message"), message}});
    engine.load(QUrl(QStringLiteral("qrc:/Ruvo/core/StartupError.qml")));
    if (engine.rootObjects().isEmpty())
        QGuiApplication::exit(1);
}

// A second start asked for this client: its windows come to the front.
void bringForward(QQmlApplicationEngine &engine)
{
    for (QObject *root : engine.rootObjects()) {
        auto *window = qobject_cast<QWindow *>(root);
        if (!window)
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("RUVO"));
    QCoreApplication::setApplicationName(QStringLiteral("ruvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
    // Answered before any window system is needed, so they work anywhere.
    const CommandLine commandLine = CommandLine::parse(rawArguments(argc, argv));
    if (commandLine.action != CommandLine::Action::Run) {
        std::fputs(commandLine.text.toLocal8Bit().constData(),
            commandLine.action == CommandLine::Action::Refuse ? stderr : stdout);
        return commandLine.exitCode();
    }
    LogFile::setQuietDefaults();

#ifdef Q_OS_LINUX
    // Chromium shows page content to screen readers on Linux only when asked;
    // a user's own setting wins.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
#endif
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(RUVO_APP_ID));
    QGuiApplication::setWindowIcon(appIcon());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const AppConfig::Result settings = AppConfig::load(QGuiApplication::arguments());
    AppFolders::makePrivate(settings.config); // before the log, the lock or any other file is made
    LogFile::install(settings.error.isEmpty()
            ? AppFolders::logs(settings.config)
            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs"));

    SingleInstance instance(settings.config.dataDir);
    if (settings.error.isEmpty() && instance.claim() == SingleInstance::Role::Secondary)
        return 0;
    loadPackagedFonts();

    // Declared before the engine, so the screens go before the parts they bind to.
    std::optional<AppContext> context;
    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    if (!settings.error.isEmpty()) {
        showStartupError(engine, QStringLiteral("The settings are not usable: ") + settings.error);
        return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&engine] { bringForward(engine); });
    AppFolders::migrate(settings.config);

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
        WindowGeometry::placeFirstTime(qobject_cast<QWindow *>(engine.rootObjects().constFirst()));
        context->startUi();
    });
    context->openStore();
    return QGuiApplication::exec();
}
