#include "app_context.h"

#include "controllers/controller_table.h"
#include "controllers/splash_controller.h"
#include "core/snacks.h"
#include "requests/kept_account.h"
#include "screens.h"
#include "services/http/http_client.h"
#include "services/http/server_trust.h"
#include "services/session/local_storage.h"
#include "settings/app_folders.h"
#include "webview/web_view_factory.h"

AppContext::AppContext(const AppConfig &config, QObject *parent)
    : QObject(parent)
    , m_store(SessionStore::Options {config.dataDir, !config.secretsInFile})
    , m_offlineCopy(config.dataDir)
    , m_payments(config.dataDir)
    , m_navigator(&m_registry, &m_notices)
{
    AppConfig::setCurrent(config);
    HttpClient::setLimits({config.requestDeadlineMs, config.maxAnswerBytes});
    ServerTrust::setExtraCertificate(config.trustedCertificate);
    WebViewFactory::trustCertificate(config.trustedCertificate);
    WebViewFactory::removeClearedProfiles();
    HttpClient::setCacheFolder(AppFolders::covers(config));
    LocalStorage::setStore(&m_store);
    OfflineCopy::setInstance(&m_offlineCopy);
    Connectivity::setInstance(&m_connectivity);
    ControllerRegistry::setInstance(&m_registry);
    ScreenControllers::setInstance(&m_controllers);
    Notices::setInstance(&m_notices);
    Navigator::setInstance(&m_navigator);
    PaymentSettler::setInstance(&m_settler);
    m_settler.followConnectivity(&m_connectivity);
    registerScreens(m_navigator);
    m_navigator.setRegistrationSet([this] { ControllerTable::applyRegistrationSet(m_registry); });
    ControllerTable::addScreenMakers(m_registry);
    // The session store makes the data folder; the payments file lives beside
    // the session and is read before anyone hears that the store is open.
    connect(&m_store, &SessionStore::opened, this, [this](bool ok) {
        if (ok)
            m_payments.open();
    });
    connect(&m_store, &SessionStore::opened, this, &AppContext::storeOpened);
    // A subscription the service recorded (by any method) opens the library:
    // the account is kept as active, so that a start without the service opens it too.
    connect(&m_settler, &PaymentSettler::subscriptionRecorded, this, [] { KeptAccount::noteActive(); });
}

AppContext::~AppContext()
{
    OfflineCopy::setInstance(nullptr);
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
    ControllerTable::applyRegistrationSet(m_registry);
    m_navigator.replaceAll(QStringLiteral("SplashScreen"));
    // A payment left in progress by an earlier run is settled now, beside the start-up check.
    m_settler.settle();
    if (!m_store.movedAsideFile().isEmpty())
        Snacks::error(
            QStringLiteral("تعذرت قراءة بيانات الجلسة المحفوظة، فبدأت جلسة جديدة. يرجى تسجيل الدخول من جديد."));
}
