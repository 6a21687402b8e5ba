#include "account_actions.h"

#include "core/connectivity.h"
#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "services/session/local_storage.h"
#include "services/session/offline_copy.h"
#include "widgets/webview/page_zoom.h"
#include "widgets/webview/web_view_factory.h"

#include <QColor>

void AccountActions::logOut()
{
    const auto overlay = LoadingOverlay::show();
    if (LocalStorage::getBool(SessionStore::isLoginKey)) {
        // Not awaited: the store persists both in call order and ends empty.
        LocalStorage::setString(SessionStore::isLoginKey, false);
        LocalStorage::signOut();
    }
    // What the account saw and read leaves with it.
    if (OfflineCopy *copy = OfflineCopy::instance())
        copy->erase();
    if (Connectivity *connectivity = Connectivity::instance())
        connectivity->reset();
    WebViewFactory::clearAll(); // the books' cookies, cache and storage too
    PageZoom::forgetAll();
    overlay->close();
    Notices::instance()->showToast(QStringLiteral("تم الخروج بنجاح"), QColor(0xFF4CAF50));
    Navigator::instance()->replaceAll(QStringLiteral("EmailSignInScreen"));
}
