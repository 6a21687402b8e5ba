/*
 * Maps each screen kind's name to the QML file under qrc:/Ruvo/ that defines it, by handing each
 * pair to the navigator's registerScreen.
 */
#include "screens.h"

#include "core/navigator.h"

void registerScreens(Navigator &navigator)
{
    // Builds the full address from the relative path: "view/SplashScreen.qml" becomes
    // qrc:/Ruvo/view/SplashScreen.qml, and qrc: is a scheme that QmlSourceGuard lets through.
    const auto add = [&navigator](const char *kind, const char *path) {
        navigator.registerScreen(
            QString::fromLatin1(kind), QUrl(QStringLiteral("qrc:/Ruvo/") + QString::fromLatin1(path)));
    };
    add("SplashScreen", "view/SplashScreen.qml");
    add("EmailSignInScreen", "view/auth/EmailSignInScreen.qml");
    add("EmailCodeScreen", "view/auth/EmailCodeScreen.qml");
    add("RegisterScreen", "view/auth/RegisterScreen.qml");
    add("ProfileScreen", "view/home/tabs/ProfileScreen.qml");
    add("PlansScreen", "view/plans/PlansScreen.qml");
    add("AboutScreen", "view/info/AboutScreen.qml");
    add("PrivacyScreen", "view/info/PrivacyScreen.qml");
    add("ContactUsView", "view/home/tabs/ContactUsView.qml");
    add("PaymentMethodScreen", "view/payment/PaymentMethodScreen.qml");
    add("HomeScreen", "view/home/HomeScreen.qml");
    add("SemesterScreen", "view/books/SemesterScreen.qml");
    add("ClassBooksScreen", "view/books/ClassBooksScreen.qml");
}
