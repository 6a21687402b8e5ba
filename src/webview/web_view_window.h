#pragma once

#include "security/url_policy.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QQuickWindow;
class QQuickWebEngineProfile;

// A web-view window opened beside the main window. The book viewer and the
// payment window use it through the operations below, which are all in place
// before launch() loads the first page. Chromium starts with the first window.
class WebViewWindow : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WebViewWindowHost)
    QML_UNCREATABLE("made by WebViewFactory")
public:
    struct CreateConfiguration
    {
        int windowWidth = 1280;
        int windowHeight = 720;
        QString title;
        int titleBarHeight = 40;
        int titleBarTopPadding = 0;
        QString userDataFolder;
        QString cacheFolder; // the HTTP cache; empty: "cache" inside userDataFolder
        // Where the window's pages may go: a book stays on its site, the
        // payment page may follow the card's checks to the bank.
        UrlPolicy::Use navigation = UrlPolicy::Use::BookNavigation;
        // A slim bar at the top with the page's host and whether it is secure.
        bool showAddress = false;
        // The title of the window's own error page ("the book could not open").
        QString errorTitle;
        // The zoom of the address launched is kept across runs (PageZoom).
        bool remembersZoom = false;
        // Where the window's size and place are kept (WindowGeometry's
        // settings key); empty: not kept.
        QString geometryKey;
        // F11 puts the window in full screen and back.
        bool allowsFullScreen = false;
    };
    using MessageHandler = std::function<void(const QString &name, const QString &body)>;
    using PromptHandler = std::function<QString(const QString &prompt, const QString &defaultText)>;
    using UrlRequestCallback = std::function<void(const QString &url)>;

    // A new window, not yet showing a page; nullptr when it cannot be made.
    static WebViewWindow *create(QQmlEngine *engine, const CreateConfiguration &config);

    // A page posts with window.webkit.messageHandlers[name].postMessage(body).
    void registerJavaScriptMessageHandler(const QString &name, MessageHandler handler);
    // Added to the user agent of every request the window makes.
    void setApplicationNameForUserAgent(const QString &name);
    // Answers the page's prompt() calls instead of showing a dialog.
    void setPromptHandler(PromptHandler handler);
    // Runs in every document the window creates, before the page's own scripts.
    void addScriptToExecuteOnDocumentCreated(const QString &script);
    // Escape closes the window unless the page handles the key itself.
    void closeOnUnhandledEscape();
    // Runs with the address each time the window loads an address: every
    // navigation and reload, and address changes without a load (pushState).
    void addOnUrlRequestCallback(UrlRequestCallback callback);
    // Loads url and shows the window, at the zoom that address was left at
    // when the window remembers zoom.
    void launch(const QString &url);
    double zoom() const { return m_zoom; }
    void close();
    // Runs script in the page; done gets its result.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done);

    // Discards what the pages of the windows using folder (and cacheFolder)
    // keep: cookies, the HTTP cache, local and session storage, IndexedDB and the
    // caches of service workers. While the folder is in use, the pages open now
    // clear theirs at once and the rest is removed at the next start, before
    // any page can read it; a folder not in use is emptied at once.
    static void clearAll(const QString &folder, const QString &cacheFolder);
    // Closes every book window (sign-out); payment windows stay.
    static void closeBookWindows();
    // At start, before any page: removes whole every profile folder below
    // profilesRoot (and its cache below cachesRoot) that clearAll() marked
    // while it was in use, and what earlier versions kept in the root itself,
    // one profile shared by every account.
    static void removeClearedProfiles(const QString &profilesRoot, const QString &cachesRoot);

    const CreateConfiguration &configuration() const { return m_config; }
    QQuickWindow *window() const;
    QString userAgent() const;

    // Called by the window's QML.
    Q_INVOKABLE bool hasPromptHandler() const { return bool(m_promptHandler); }
    Q_INVOKABLE QString answerPrompt(const QString &prompt, const QString &defaultText);
    Q_INVOKABLE void consoleMessage(const QString &message);
    Q_INVOKABLE void urlChanged(const QString &url);
    Q_INVOKABLE void loadStarted(const QString &url);
    Q_INVOKABLE void scriptResult(int token, const QVariant &result);
    Q_INVOKABLE void windowClosed();
    Q_INVOKABLE void pageLoaded(bool ok);
    // What becomes of a navigation of the window's page: NavigationVerdict.
    Q_INVOKABLE int navigationVerdict(
        const QUrl &url, const QUrl &currentPage, bool linkOrForm, bool redirect, bool fromHistory, bool mainFrame);
    // What becomes of a page's request for a new window (a link with a target,
    // window.open): NavigationVerdict; Allow loads it in this window.
    Q_INVOKABLE int newWindowVerdict(const QUrl &url, const QUrl &currentPage, bool userInitiated);
    // The user's answer to "open this other site in the browser?": only then,
    // and only that address, reaches the desktop.
    Q_INVOKABLE void answerOutsideOpen(bool open);
    // A page offered a download: stopped, and logged (the address masked).
    Q_INVOKABLE void downloadRefused(const QUrl &url);
    // The engine's console line for a link it stopped (file:, an unknown
    // scheme): logged with the address masked; true when it is one.
    Q_INVOKABLE bool isRefusedSchemeMessage(const QString &message);
    // Ctrl+plus and Ctrl+minus (steps > 0, < 0), Ctrl+0 (steps 0): the page's zoom.
    Q_INVOKABLE void zoomBy(int steps);
    Q_INVOKABLE bool allowsFullScreen() const { return m_config.allowsFullScreen; }
    Q_INVOKABLE QString errorTitle() const { return m_config.errorTitle; }
    Q_INVOKABLE bool showsAddress() const { return m_config.showAddress; }
    // The host of url as the address bar and the page's dialogs show it.
    Q_INVOKABLE static QString displayHost(const QUrl &url);
    Q_INVOKABLE static bool isSecure(const QUrl &url) { return url.scheme() == QLatin1String("https"); }
    // A page's certificate error (a QWebEngineCertificateError): accepted
    // only when no authority vouches for the certificate and it is exactly
    // the one the settings trust; every other error is refused.
    Q_INVOKABLE static bool acceptsCertificate(const QVariant &error);

    // AskedUser: the page is not left; the user is asked whether the browser opens it.
    enum NavigationVerdict { Allow, AskedUser, Refused };
    Q_ENUM(NavigationVerdict)

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Emitted once, when the window has closed.
    void closed();
    // A click on the page leads to another site: the window asks the user,
    // showing host (in ASCII) and, on demand, the whole address.
    void outsideOpenRequested(const QString &host, const QString &address);
    void loadFinished(bool ok);

private:
    WebViewWindow(QObject *window, QQuickWebEngineProfile *profile, const CreateConfiguration &config);
    static QQuickWebEngineProfile *profileFor(QQmlEngine *engine, const QString &folder, const QString &cacheFolder);
    void setZoom(double factor);
    void saveZoom();
    void stepAsideFromOthers();

    QPointer<QObject> m_window;
    QPointer<QQuickWebEngineProfile> m_profile;
    CreateConfiguration m_config;
    QHash<QString, MessageHandler> m_messageHandlers;
    PromptHandler m_promptHandler;
    QList<UrlRequestCallback> m_urlCallbacks;
    QString m_loadingUrl; // told at its load start; its commit is not told again
    QHash<int, std::function<void(const QVariant &)>> m_pendingScripts;
    int m_nextToken = 1;
    QElapsedTimer m_sinceUserInput; // a click or key in the window, the only thing that may ask to open the browser
    QUrl m_outsideUrl; // the other site the user is being asked about; empty when no question is up
    bool m_firstPageDone = false; // the address the window opened on has loaded (or failed)
    bool m_closed = false;
    int m_scriptCount = 0;
    double m_zoom = 1.0;
    QString m_zoomAddress; // the book the zoom is kept for; empty: not kept
    QTimer m_saveZoom;
    int m_wheelZoom = 0; // Ctrl+wheel turned, in eighths of a degree, not yet a step
};
