#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QSize>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class WebViewWindow;

// Opens a book in a web-view window of its own, beside the main window.
class BookLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The book window: sized like the main window, the context script and the
    // prompt answers in place before the page loads. Each call opens one more
    // window; nullptr (and nothing shown) when it cannot be made.
    static WebViewWindow *launchWebView(QQmlEngine *engine, const QQuickWindow *mainWindow, const QString &url);
    Q_INVOKABLE void launchWebView(const QString &url, QQuickWindow *mainWindow);
    // A new window configured like the book window (size, title, data folder,
    // message and prompt handlers, user agent, context script), not yet launched.
    static WebViewWindow *createConfiguredWindow(QQmlEngine *engine, const QQuickWindow *mainWindow);

    // The web views' user-data folder, shared by book and payment windows: a
    // fixed sub-folder of the documents folder (the data folder when one is set).
    static QString _getWebViewPath();
    // Rounds each side to the nearest integer, halves away from zero.
    static QSize roundedSize(const QSizeF &size);
    // The script run in every document of a book window.
    static QString contextScript();
    static QString answerPrompt(const QString &prompt);
};
