#include "fonts.h"

#include "logging.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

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
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            qCWarning(lcApp) << "cannot load the font" << file;
            ok = false;
        }
    }
    QFont font(QStringLiteral("Cairo"));
    QGuiApplication::setFont(font);
    return ok;
}
