#include "splash_controller.h"

#include "core/navigator.h"
#include "services/local_DB/local_storage.h"

SplashController::SplashController(QObject *parent)
    : Controller(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SplashController::onTimer);
}

void SplashController::onInit()
{
    m_signedIn = LocalStorage::getBool(SessionStore::isLoginKey);
    m_timer.start(splashMs);
}

void SplashController::onTimer()
{
    if (!m_signedIn) {
        Navigator::instance()->replace(QStringLiteral("PhoneLoginScreen"));
        return;
    }
    checkUserActive();
}

void SplashController::checkUserActive()
{
    // The profile check lands with the REST client; until then a signed-in
    // session goes to the home screen.
    Navigator::instance()->replaceAll(QStringLiteral("HomeScreen"), {}, true);
}
