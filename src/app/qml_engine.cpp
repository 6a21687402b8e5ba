#include "qml_engine.h"

#include "core/tinted_image_provider.h"
#include "widgets/cached_image_provider.h"

#include <QQmlEngine>

void prepareQmlEngine(QQmlEngine &engine)
{
    // The module's qmldir lives in the resources, not beside the program.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("tinted"), new TintedImageProvider);
    engine.addImageProvider(QStringLiteral("cached"), new CachedImageProvider);
}
