#include "screens.h"

#include "core/navigator.h"

void registerScreens(Navigator &navigator)
{
    const auto add = [&navigator](const char *kind, const char *path) {
        navigator.registerScreen(QString::fromLatin1(kind),
                                 QUrl(QStringLiteral("qrc:/Ruvo/") + QString::fromLatin1(path)));
    };
    add("SplashScreen", "view/SplashScreen.qml");
    add("PhoneLoginScreen", "view/PhoneLoginScreen.qml");
    add("HomeScreen", "view/home/HomeScreen.qml");
}
