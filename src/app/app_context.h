#pragma once

#include "controllers/screen_controllers.h"
#include "core/connectivity.h"
#include "core/controller_registry.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "payments/payment_settler.h"
#include "payments/pending_payment_store.h"
#include "services/session/offline_copy.h"
#include "services/session/session_store.h"
#include "settings/app_config.h"

#include <QObject>

// Owns the client's app-wide parts (session store, controller registry,
// navigation stack, notice overlay) and makes them reachable from QML.
class AppContext : public QObject
{
    Q_OBJECT
public:
    explicit AppContext(const AppConfig &config, QObject *parent = nullptr);
    ~AppContext() override;

    // Opens the session store; emits storeOpened once it is loaded.
    void openStore();
    // Runs once the root is built: registers the splash controller and the
    // registration set, then shows the first screen.
    void startUi();

    SessionStore &store() { return m_store; }
    PaymentSettler &settler() { return m_settler; }
    ControllerRegistry &registry() { return m_registry; }
    Notices &notices() { return m_notices; }
    Navigator &navigator() { return m_navigator; }
    OfflineCopy &offlineCopy() { return m_offlineCopy; }
    Connectivity &connectivity() { return m_connectivity; }
    ScreenControllers &controllers() { return m_controllers; }

signals:
    void storeOpened(bool ok, const QString &error);

private:
    SessionStore m_store;
    OfflineCopy m_offlineCopy;
    Connectivity m_connectivity {nullptr};
    PendingPaymentStore m_payments;
    PaymentSettler m_settler {&m_payments};
    ControllerRegistry m_registry;
    ScreenControllers m_controllers {&m_registry};
    Notices m_notices {nullptr};
    Navigator m_navigator;
};
