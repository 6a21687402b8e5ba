#include "qml_engine.h"

#include "app/qml_network_guard.h"
#include "core/tinted_image_provider.h"
#include "covers/cached_image_provider.h"

#include <QQmlEngine>

namespace {

// The scene graph packs small pictures into one texture per window, by default
// as large as the window rounded up to powers of two (2048×1024 = 8 MB for the
// main window, held from the first picture on). The screens' icons, logo and
// visible covers fit in 1024×512; a picture that finds no room gets a texture
// of its own. A size set in the environment wins. Read when a window's scene
// graph starts, so this must run before the first window is shown.
void limitTextureAtlas()
{
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", "1024");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", "512");
}

} // namespace

void prepareQmlEngine(QQmlEngine &engine)
{
    limitTextureAtlas();
    // The module's qmldir lives in the resources, not beside the program.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("tinted"), new TintedImageProvider);
    engine.addImageProvider(QStringLiteral("cached"), new CachedImageProvider);
    // The engine owns neither; one of each serves every engine.
    static QmlNetworkGuard networkGuard;
    static QmlSourceGuard sourceGuard;
    engine.setNetworkAccessManagerFactory(&networkGuard);
    engine.addUrlInterceptor(&sourceGuard);
}
