#include "account_actions.h"

#include "core/connectivity.h"
#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "services/session/local_storage.h"
#include "services/session/offline_copy.h"
#include "webview/page_zoom.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QColor>

void AccountActions::logOut()
{
    const auto overlay = LoadingOverlay::show();
    forgetAccount();
    overlay->close();
    Notices::instance()->showToast(QStringLiteral("تم الخروج بنجاح"), QColor(0xFF4CAF50));
    Navigator::instance()->replaceAll(QStringLiteral("EmailSignInScreen"));
}

void AccountActions::forgetAccount()
{
    const QString account = LocalStorage::currentAccount(); // read before the session goes
    if (LocalStorage::getBool(SessionStore::isLoginKey)) {
        // Not awaited: the store persists both in call order and ends empty.
        LocalStorage::setValue(SessionStore::isLoginKey, false);
        LocalStorage::signOut();
    }
    // What the account saw and read leaves with it: the books open now, the
    // kept library, the books' zoom, the pages' cookies, cache and storage.
    WebViewWindow::closeBookWindows();
    if (OfflineCopy *copy = OfflineCopy::instance())
        copy->erase();
    if (Connectivity *connectivity = Connectivity::instance())
        connectivity->reset();
    WebViewFactory::forgetAccount(account);
    PageZoom::forgetAll();
}
