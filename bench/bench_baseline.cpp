// The floor the client is measured against: a bare Qt Quick window of the same
// Qt, 1280×800, showing one Arabic text in the bundled Cairo font. With
// --webengine, QtWebEngine is initialised first, as the client does.
//   bench_baseline [--webengine]
// It runs until killed; bench_startup times it from outside.

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstring>

int main(int argc, char *argv[])
{
    bool webEngine = false;
    for (int i = 1; i < argc; ++i)
        webEngine = webEngine || std::strcmp(argv[i], "--webengine") == 0;
    if (webEngine) {
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        QtWebEngineQuick::initialize();
    }
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(RUVO_FONT_DIR "/Cairo_400Regular.ttf"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1280; height: 800; visible: true; color: "white"
    title: "RUVO baseline"
    Text { anchors.centerIn: parent; font.family: "Cairo"; font.pixelSize: 24; text: "المنهاج التفاعلي" }
}
)");
    return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}
