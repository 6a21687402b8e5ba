#include "book_launcher.h"

#include "widgets/webview/web_view_factory.h"

#include <QQmlEngine>
#include <QQuickWindow>

void BookLauncher::launchWebView(const QString &url, QQuickWindow *mainWindow)
{
    WebViewFactory::launch(qmlEngine(this), mainWindow, url);
}
