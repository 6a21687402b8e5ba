#include "book_launcher.h"

#include "core/snacks.h"
#include "utils/logging.h"
#include "utils/url_policy.h"
#include "widgets/webview/web_view_factory.h"

#include <QQmlEngine>
#include <QQuickWindow>

void BookLauncher::launchWebView(const QString &url, QQuickWindow *mainWindow)
{
    const QUrl address(url, QUrl::StrictMode);
    if (UrlPolicy::check(UrlPolicy::Use::Book, address) != UrlPolicy::Verdict::Allow) {
        qCWarning(lcApp).noquote() << "book refused: its address is not a web address" << Mask::url(address);
        Snacks::error(QStringLiteral("تعذر فتح الكتاب: عنوانه غير صالح. يرجى المحاولة لاحقا أو التواصل معنا."));
        return;
    }
    if (!WebViewFactory::launch(qmlEngine(this), mainWindow, url))
        Snacks::error(QStringLiteral("تعذر فتح نافذة الكتاب."));
}
