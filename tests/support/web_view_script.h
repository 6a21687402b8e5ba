#pragma once

#include "webview/web_view_window.h"

#include <QTest>
#include <QVariant>

// Runs a script in a web-view window's page and waits for its result
// ("<no answer>" when the page gives none within the time).
inline QVariant evaluate(WebViewWindow *window, const QString &script, int timeoutMs = 10000)
{
    QVariant result;
    bool done = false;
    window->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return QStringLiteral("<no answer>");
    return result;
}

// True once the window shows its page, loaded and its scripts run (not the
// blank page a window starts on).
inline bool pageLoaded(WebViewWindow *window)
{
    return evaluate(window, QStringLiteral("location.href !== 'about:blank' && document.readyState === 'complete'"))
        .toBool();
}
