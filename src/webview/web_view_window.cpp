#include "web_view_window.h"

#include "core/window_geometry.h"
#include "logging/logging.h"
#include "page_zoom.h"
#include "services/http/server_trust.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTouchEvent>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWheelEvent>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

#include <algorithm>

namespace {

const QString kMessageMarker = QStringLiteral("\u2063ruvo-message\u2063");

struct ProfileKey
{
    QPointer<QQmlEngine> engine;
    QString folder;
    QPointer<QQuickWebEngineProfile> profile;
    QString baseUserAgent;
};
// One profile per engine and data folder: windows that share a folder share its profile.
QList<QPointer<WebViewWindow>> &openWindows()
{
    static QList<QPointer<WebViewWindow>> list;
    list.removeIf([](const QPointer<WebViewWindow> &w) { return !w; });
    return list;
}

QList<ProfileKey> &profiles()
{
    static QList<ProfileKey> list;
    return list;
}

QString jsString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

namespace {

// Each account's profile and cache folders begin so (WebViewFactory names them).
constexpr char kAccountFolderPrefix[] = "account-";

// Left in the folder by clearAll() while the engine has the folder open.
const QString kClearMarker = QStringLiteral("clear-stored-data");

// The engine's own names for what the pages keep in the folder.
void removeStoredData(const QString &folder, const QString &cacheFolder)
{
    const QDir dir(folder);
    bool removed = true;
    for (const char *name :
        {"Local Storage", "Session Storage", "IndexedDB", "Service Worker", "databases", "File System", "blob_storage",
            "Cookies", "Cookies-journal", "Visited Links", "History", "History-journal"}) {
        const QString path = dir.filePath(QLatin1String(name));
        if (QFileInfo(path).isDir())
            removed = QDir(path).removeRecursively() && removed;
        else if (QFileInfo::exists(path))
            removed = QFile::remove(path) && removed;
    }
    if (!cacheFolder.isEmpty())
        QDir(cacheFolder).removeRecursively(); // only a cache
    if (!removed) {
        // Marked (or kept marked) for the next start, which tries again.
        QFile marker(dir.filePath(kClearMarker));
        if (!marker.exists())
            marker.open(QIODevice::WriteOnly);
        qCWarning(lcApp).noquote()
            << "web pages' stored data: some of it could not be removed; tried again at the next start";
        return;
    }
    QFile::remove(dir.filePath(kClearMarker));
}

} // namespace

void WebViewWindow::removeClearedProfiles(const QString &profilesRoot, const QString &cachesRoot)
{
    if (profilesRoot.isEmpty())
        return;
    const auto inUse = [](const QString &folder) {
        return std::any_of(profiles().cbegin(), profiles().cend(),
            [&folder](const ProfileKey &k) { return k.profile && k.folder == folder; });
    };
    // The single profile of earlier versions: whose pages stored it cannot be told.
    if (!inUse(profilesRoot))
        removeStoredData(profilesRoot, QString());
    const QDir root(profilesRoot);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = root.filePath(name);
        if (!QFileInfo::exists(QDir(folder).filePath(kClearMarker)) || inUse(folder))
            continue;
        const bool removed = QDir(folder).removeRecursively();
        if (!cachesRoot.isEmpty())
            QDir(QDir(cachesRoot).filePath(name)).removeRecursively();
        if (removed)
            qCInfo(lcApp).noquote() << "web pages' stored data of a signed-out account removed";
    }
    if (!cachesRoot.isEmpty()) {
        // The shared cache of earlier versions, beside the accounts' own.
        const QDir caches(cachesRoot);
        for (const QFileInfo &entry : caches.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.fileName().startsWith(QLatin1String(kAccountFolderPrefix)))
                continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }
}

QQuickWebEngineProfile *WebViewWindow::profileFor(QQmlEngine *engine, const QString &folder, const QString &cacheFolder)
{
    auto &list = profiles();
    list.removeIf([](const ProfileKey &k) { return !k.engine || !k.profile; });
    for (const ProfileKey &k : std::as_const(list)) {
        if (k.engine == engine && k.folder == folder)
            return k.profile;
    }
    if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(kClearMarker)))
        removeStoredData(folder, cacheFolder.isEmpty() ? folder + QStringLiteral("/cache") : cacheFolder);
    auto *profile = new QQuickWebEngineProfile(engine);
    if (!folder.isEmpty()) {
        // A profile made in code starts off the record (everything in memory);
        // the pages' cookies, storage and cache are to outlive the run.
        profile->setOffTheRecord(false);
        // A name of its own: the engine keeps one profile per name.
        profile->setStorageName(QStringLiteral("ruvo-web-") + QFileInfo(folder).fileName());
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(cacheFolder.isEmpty() ? folder + QStringLiteral("/cache") : cacheFolder);
        profile->setHttpCacheType(QQuickWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
    }
    list.append({engine, folder, profile, profile->httpUserAgent()});
    return profile;
}

WebViewWindow *WebViewWindow::create(QQmlEngine *engine, const CreateConfiguration &config)
{
    if (!engine)
        return nullptr;
    QQuickWebEngineProfile *profile = profileFor(engine, config.userDataFolder, config.cacheFolder);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Ruvo/webview/WebViewWindowView.qml")));
    QObject *window = component.createWithInitialProperties({
        {QStringLiteral("width"), config.windowWidth},
        {QStringLiteral("height"), config.windowHeight},
        {QStringLiteral("title"), config.title},
        {QStringLiteral("profile"), QVariant::fromValue(profile)},
    });
    if (!window) {
        qCWarning(lcApp).noquote() << "web view window:" << component.errorString();
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    auto *handle = new WebViewWindow(window, profile, config);
    handle->setParent(engine);
    window->setProperty("host", QVariant::fromValue(static_cast<QObject *>(handle)));
    if (!config.geometryKey.isEmpty() && handle->window()) {
        // The first time it keeps the size it was made with; the window
        // manager places it.
        const bool saved = WindowGeometry::hasSaved(config.geometryKey);
        auto *geometry = new WindowGeometry(handle);
        geometry->setSettingsKey(config.geometryKey);
        geometry->setWindow(handle->window());
        if (saved)
            handle->stepAsideFromOthers();
    }
    return handle;
}

void WebViewWindow::stepAsideFromOthers()
{
    QQuickWindow *w = window();
    const QList<QPointer<WebViewWindow>> &windows = openWindows();
    const auto onAnother = [&] {
        return std::any_of(windows.cbegin(), windows.cend(), [&](const QPointer<WebViewWindow> &other) {
            return other && other != this && !other->m_closed && other->window() && other->window()->isVisible()
                && other->m_config.geometryKey == m_config.geometryKey && other->window()->position() == w->position();
        });
    };
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    // A little down and aside, within the screen.
    for (int tries = 0; tries < 8 && onAnother(); ++tries) {
        const QRect moved = w->geometry().translated(32, 32);
        w->setGeometry(screen ? WindowGeometry::fitted(moved, screen->availableGeometry()) : moved);
    }
}

WebViewWindow::WebViewWindow(QObject *window, QQuickWebEngineProfile *profile, const CreateConfiguration &config)
    : m_window(window)
    , m_profile(profile)
    , m_config(config)
{
    openWindows().append(this);
    if (m_window)
        m_window->installEventFilter(this);
    // Written a moment after the last step, so holding Ctrl+plus writes once.
    m_saveZoom.setSingleShot(true);
    m_saveZoom.setInterval(500);
    connect(&m_saveZoom, &QTimer::timeout, this, &WebViewWindow::saveZoom);
}

bool WebViewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user's own input on the page counts: a click, a touch, or a key
    // that follows a focused link. Presses on the client's own dialog or error
    // page, and typing, do not.
    const auto onPage = [this](qreal y) {
        return m_window && m_window->property("pageTakesInput").toBool()
            && y < m_window->property("pageBottom").toReal();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (onPage(static_cast<QMouseEvent *>(event)->position().y()))
            m_sinceUserInput.start();
        break;
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (!touch->points().isEmpty() && onPage(touch->points().constFirst().position().y()))
            m_sinceUserInput.start();
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onPage(0))
            m_sinceUserInput.start();
        break;
    }
    case QEvent::Wheel: {
        // Ctrl+wheel zooms the window's page, one step a notch; the page does
        // not scroll with it. A touchpad's small turns add up to a notch.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            break;
        constexpr int notch = 120;
        m_wheelZoom += wheel->angleDelta().y();
        if (const int steps = m_wheelZoom / notch) {
            m_wheelZoom -= steps * notch;
            zoomBy(steps);
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace {
// A link the user clicked leads to its navigation well within this; a page
// that navigates by itself long after any click is not the user asking.
constexpr qint64 userInputLastsMs = 2000;
} // namespace

int WebViewWindow::navigationVerdict(
    const QUrl &url, const QUrl &currentPage, bool linkOrForm, bool redirect, bool fromHistory, bool mainFrame)
{
    UrlPolicy::Navigation how;
    how.currentPage = currentPage;
    // A redirect keeps the click that started it.
    how.clicked
        = (linkOrForm || redirect) && m_sinceUserInput.isValid() && m_sinceUserInput.elapsed() < userInputLastsMs;
    how.redirectOfFirstPage = redirect && !m_firstPageDone;
    how.fromHistory = fromHistory;
    how.mainFrame = mainFrame;
    switch (UrlPolicy::checkNavigation(m_config.navigation, url, how)) {
    case UrlPolicy::Verdict::Allow:
        return Allow;
    case UrlPolicy::Verdict::OpenInBrowser:
        // The engine reports a script's navigation soon after any click as a
        // link click, so the click alone cannot tell the page from the user:
        // the user says, in the client's own dialog, one question at a time.
        m_sinceUserInput.invalidate(); // one click, one question
        if (!m_outsideUrl.isEmpty())
            break;
        m_outsideUrl = url;
        qCInfo(lcApp).noquote() << "web window: asking whether the browser opens another site:" << Mask::url(url);
        emit outsideOpenRequested(displayHost(url), url.toString(QUrl::FullyEncoded));
        return AskedUser;
    case UrlPolicy::Verdict::Refuse:
        break;
    }
    qCWarning(lcApp).noquote() << "web window: navigation refused:" << Mask::url(url);
    return Refused;
}

void WebViewWindow::answerOutsideOpen(bool open)
{
    const QUrl url = std::exchange(m_outsideUrl, QUrl());
    if (url.isEmpty())
        return;
    if (!open) {
        qCInfo(lcApp).noquote() << "web window: the user kept another site closed:" << Mask::url(url);
        return;
    }
    qCInfo(lcApp).noquote() << "web window: another site opens in the browser:" << Mask::url(url);
    QDesktopServices::openUrl(url);
}

bool WebViewWindow::isRefusedSchemeMessage(const QString &message)
{
    // "Not allowed to load local resource: file:///…" and "Failed to launch
    // 'x-scheme:…' because the scheme does not have a registered handler."
    static const QRegularExpression refused(QStringLiteral(
        "^(?:Not allowed to load local resource: (\\S+)|Failed to launch '([^']*)' because the scheme does not have "
        "a registered handler\\.)$"));
    const QRegularExpressionMatch match = refused.match(message);
    if (!match.hasMatch())
        return false;
    const QString address = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    qCWarning(lcApp).noquote() << "web window: navigation refused:" << Mask::url(QUrl(address));
    return true;
}

void WebViewWindow::downloadRefused(const QUrl &url)
{
    qCInfo(lcApp).noquote() << "web window: a download from the page was stopped:" << Mask::url(url);
}

QString WebViewWindow::displayHost(const QUrl &url)
{
    // A name in other letters is shown in its ASCII (punycode) form, so a
    // look-alike host cannot pass for the gateway's.
    const QString host = url.host(QUrl::EncodeUnicode);
    const int port = url.port();
    return port < 0 ? host : host + QLatin1Char(':') + QString::number(port);
}

int WebViewWindow::newWindowVerdict(const QUrl &url, const QUrl &currentPage, bool userInitiated)
{
    // A window of its own is never opened: the page goes where a click on a
    // plain link would have taken it, and a page alone opens nothing.
    return navigationVerdict(url, currentPage, userInitiated, false, false, true);
}

QQuickWindow *WebViewWindow::window() const
{
    return qobject_cast<QQuickWindow *>(m_window.data());
}

QString WebViewWindow::userAgent() const
{
    return m_profile ? m_profile->httpUserAgent() : QString();
}

void WebViewWindow::registerJavaScriptMessageHandler(const QString &name, MessageHandler handler)
{
    const bool known = m_messageHandlers.contains(name);
    m_messageHandlers.insert(name, std::move(handler));
    if (known)
        return;
    // The page posts through window.webkit.messageHandlers[name]; the bridge hands
    // the message to the client as a marked console line.
    const QString bridge = QStringLiteral(
        "(function(){var w=window;w.webkit=w.webkit||{};w.webkit.messageHandlers=w.webkit.messageHandlers||{};"
        "var n=%1,m=%2;w.webkit.messageHandlers[n]={postMessage:function(b){"
        "console.debug(m+JSON.stringify([n,typeof b==='string'?b:JSON.stringify(b)]));}};})();")
                               .arg(jsString(name), jsString(kMessageMarker));
    addScriptToExecuteOnDocumentCreated(bridge);
}

void WebViewWindow::setApplicationNameForUserAgent(const QString &name)
{
    if (!m_profile)
        return;
    for (const ProfileKey &k : std::as_const(profiles())) {
        if (k.profile == m_profile)
            m_profile->setHttpUserAgent(name.isEmpty() ? k.baseUserAgent : k.baseUserAgent + QLatin1Char(' ') + name);
    }
}

void WebViewWindow::setPromptHandler(PromptHandler handler)
{
    m_promptHandler = std::move(handler);
}

void WebViewWindow::addScriptToExecuteOnDocumentCreated(const QString &script)
{
    if (m_window)
        QMetaObject::invokeMethod(m_window, "addDocumentScript",
            Q_ARG(QVariant, QStringLiteral("ruvo-script-%1").arg(++m_scriptCount)), Q_ARG(QVariant, script));
}

void WebViewWindow::closeOnUnhandledEscape()
{
    const QString name = QStringLiteral("ruvoEscape");
    registerJavaScriptMessageHandler(name, [this](const QString &, const QString &) {
        // Full screen is left first; the next Escape closes.
        QQuickWindow *w = window();
        if (w && w->visibility() == QWindow::FullScreen)
            QMetaObject::invokeMethod(m_window, "toggleFullScreen");
        else
            close();
    });
    // Looked at once every listener of the page has had the key.
    addScriptToExecuteOnDocumentCreated(QStringLiteral(
        "window.addEventListener('keydown',function(e){if(e.key!=='Escape'||document.fullscreenElement)return;"
        "var t=e.target;if(t&&(t.isContentEditable||/^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName)))return;"
        "setTimeout(function(){if(!e.defaultPrevented)window.webkit.messageHandlers[%1].postMessage('');},0);});")
                                            .arg(jsString(name)));
}

void WebViewWindow::addOnUrlRequestCallback(UrlRequestCallback callback)
{
    m_urlCallbacks.append(std::move(callback));
}

void WebViewWindow::launch(const QString &url)
{
    if (!m_window)
        return;
    if (m_config.remembersZoom && m_zoomAddress.isEmpty()) {
        m_zoomAddress = url;
        setZoom(PageZoom::remembered(url));
    }
    QMetaObject::invokeMethod(m_window, "launch", Q_ARG(QVariant, url));
}

void WebViewWindow::zoomBy(int steps)
{
    setZoom(PageZoom::stepped(m_zoom, steps));
    // Said at the ends of the steps too, where the page does not change.
    if (m_window)
        QMetaObject::invokeMethod(m_window, "showZoom");
    if (!m_zoomAddress.isEmpty())
        m_saveZoom.start();
}

void WebViewWindow::setZoom(double factor)
{
    m_zoom = factor;
    if (m_window)
        m_window->setProperty("zoom", factor);
}

void WebViewWindow::saveZoom()
{
    m_saveZoom.stop();
    PageZoom::remember(m_zoomAddress, m_zoom);
}

void WebViewWindow::closeBookWindows()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *host = qobject_cast<WebViewWindow *>(w->property("host").value<QObject *>());
        if (host && host->m_config.navigation == UrlPolicy::Use::BookNavigation) {
            host->m_saveZoom.stop(); // forgotten, not saved
            host->close();
        }
    }
}

void WebViewWindow::close()
{
    if (QQuickWindow *w = window())
        w->close();
}

void WebViewWindow::runJavaScript(const QString &script, std::function<void(const QVariant &)> done)
{
    if (!m_window)
        return;
    const int token = m_nextToken++;
    m_pendingScripts.insert(token, std::move(done));
    QMetaObject::invokeMethod(m_window, "runScript", Q_ARG(QVariant, script), Q_ARG(QVariant, token));
}

void WebViewWindow::clearAll(const QString &folder, const QString &cacheFolder)
{
    bool inUse = false;
    for (const ProfileKey &k : std::as_const(profiles())) {
        if (!k.profile || k.folder != folder)
            continue;
        inUse = true;
        k.profile->clearHttpCache();
        if (QWebEngineCookieStore *cookies = k.profile->cookieStore())
            cookies->deleteAllCookies();
    }
    if (!inUse) {
        removeStoredData(folder, cacheFolder);
        return;
    }
    QFile marker(QDir(folder).filePath(kClearMarker));
    if (!marker.open(QIODevice::WriteOnly))
        qCWarning(lcApp).noquote() << "web pages' stored data: cannot mark it for removal:" << marker.errorString();
    // Qt 6.4 offers no call for the pages' own stored data, so each open page
    // clears what its origin keeps.
    static const QString clearStorage
        = QStringLiteral("(function () {"
                         "  try { localStorage.clear(); } catch (e) {}"
                         "  try { sessionStorage.clear(); } catch (e) {}"
                         "  try { if (indexedDB.databases) indexedDB.databases().then(function (dbs) {"
                         "    dbs.forEach(function (db) { indexedDB.deleteDatabase(db.name); }); }); } catch (e) {}"
                         "  try { if (window.caches) caches.keys().then(function (keys) {"
                         "    keys.forEach(function (key) { caches.delete(key); }); }); } catch (e) {}"
                         "  return true;"
                         "})()");
    for (const QPointer<WebViewWindow> &window : std::as_const(openWindows())) {
        if (window && !window->m_closed && window->m_config.userDataFolder == folder)
            window->runJavaScript(clearStorage, [](const QVariant &) {});
    }
}

QString WebViewWindow::answerPrompt(const QString &prompt, const QString &defaultText)
{
    return m_promptHandler ? m_promptHandler(prompt, defaultText) : QString();
}

void WebViewWindow::consoleMessage(const QString &message)
{
    if (!message.startsWith(kMessageMarker))
        return;
    const QJsonArray parts = QJsonDocument::fromJson(message.mid(kMessageMarker.size()).toUtf8()).array();
    if (parts.size() != 2)
        return;
    const QString name = parts.at(0).toString();
    const auto it = m_messageHandlers.constFind(name);
    if (it != m_messageHandlers.cend() && *it)
        (*it)(name, parts.at(1).toString());
}

void WebViewWindow::loadStarted(const QString &url)
{
    // A load of the address shown now (a reload) changes no address, yet it is
    // a request of its own.
    m_loadingUrl = url;
    for (const UrlRequestCallback &callback : std::as_const(m_urlCallbacks))
        callback(url);
}

namespace {
// The same address however the engine writes it (a trailing slash, "." segments).
QString comparable(const QString &url)
{
    return QUrl(url).adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash).toString();
}
} // namespace

void WebViewWindow::urlChanged(const QString &url)
{
    if (!m_loadingUrl.isEmpty() && comparable(url) == comparable(m_loadingUrl)) {
        m_loadingUrl.clear(); // the commit of a load already told
        return;
    }
    for (const UrlRequestCallback &callback : std::as_const(m_urlCallbacks))
        callback(url);
}

void WebViewWindow::scriptResult(int token, const QVariant &result)
{
    if (auto done = m_pendingScripts.take(token))
        done(result);
}

void WebViewWindow::pageLoaded(bool ok)
{
    m_firstPageDone = true;
    m_loadingUrl.clear(); // a load that never committed does not hide a later address change
    emit loadFinished(ok);
}

void WebViewWindow::windowClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_saveZoom.isActive())
        saveZoom();
    emit closed();
    // The page and its renderer go with the window.
    if (m_window)
        m_window->deleteLater();
    deleteLater();
}

bool WebViewWindow::acceptsCertificate(const QVariant &error)
{
    // Not default-constructible, so QVariant::value() cannot give it back.
    if (error.metaType() != QMetaType::fromType<QWebEngineCertificateError>())
        return false;
    const auto &certificateError = *static_cast<const QWebEngineCertificateError *>(error.constData());
    return certificateError.type() == QWebEngineCertificateError::CertificateAuthorityInvalid
        && ServerTrust::acceptsUnvouched(certificateError.certificateChain(), certificateError.url().host());
}
