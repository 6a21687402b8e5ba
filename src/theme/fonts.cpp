#include "fonts.h"

#include "logging/logging.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

bool loadPackagedFonts()
{
    static const char *const files[] = {
        ":/fonts/Cairo_400Regular.ttf",
        ":/fonts/Cairo_500Medium.ttf",
        ":/fonts/Cairo_600SemiBold.ttf",
        ":/fonts/Cairo_700Bold.ttf",
        ":/fonts/Cairo_800ExtraBold.ttf",
        ":/fonts/fa-solid-900.ttf",
        ":/fonts/fa-regular-400.ttf",
    };
    bool ok = true;
    for (const char *file : files) {
        // The font is stored uncompressed in the program: the font database
        // reads it where it lies instead of a heap copy of its own.
        const QResource resource(QString::fromLatin1(file));
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()))
            : resource.uncompressedData();
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
            qCWarning(lcApp) << "cannot load the font" << file;
            ok = false;
        }
    }
    QFont font(QStringLiteral("Cairo"));
    QGuiApplication::setFont(font);
    return ok;
}
