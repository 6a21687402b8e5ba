/*
 * Composition root: the constructor makes the session store, registry, notices and navigator
 * members, installs them as the app-wide instances the static accessors return, and registers
 * screens and bindings. openStore and startUi are called separately afterwards.
 */
#include "app_context.h"

#include "controllers/splash_controller.h"
#include "helper/binding.h"
#include "services/http_helper/http_client.h"
#include "services/local_DB/local_storage.h"
#include "utils/ui.h"
#include "view/screens.h"

AppContext::AppContext(const AppConfig &config, QObject *parent)
    : QObject(parent)
    , m_store(SessionStore::Options{config.dataDir, !config.secretsInFile})
    , m_navigator(&m_registry, &m_notices)
{
    AppConfig::setCurrent(config);
    HttpClient::setLimits({config.requestDeadlineMs, config.maxAnswerBytes});
    LocalStorage::setStore(&m_store);
    ControllerRegistry::setInstance(&m_registry);
    Notices::setInstance(&m_notices);
    Navigator::setInstance(&m_navigator);
    registerScreens(m_navigator);
    m_navigator.setBinding([this] { Binding::dependencies(m_registry); });
    Binding::makers(m_registry);
    // Connected in the constructor, so the opened signal from a later openStore is never missed.
    connect(&m_store, &SessionStore::opened, this, &AppContext::storeOpened);
}

AppContext::~AppContext()
{
    // The store is a member destroyed with this object, so the static pointer to it is cleared
    // first.
    LocalStorage::setStore(nullptr);
}

void AppContext::openStore()
{
    m_store.open();
}

void AppContext::startUi()
{
    // No screen exists yet, so the splash controller belongs to none and stays.
    m_registry.put(new SplashController);
    Binding::dependencies(m_registry);
    m_navigator.replaceAll(QStringLiteral("SplashScreen"));
    if (!m_store.movedAsideFile().isEmpty())
        Ui::ErrorSnackBar(QStringLiteral("تعذرت قراءة بيانات الجلسة المحفوظة، فبدأت جلسة جديدة. يرجى تسجيل الدخول من جديد."));
}
