/*
 * Builds the client's web-view windows for books and payments, and works out each account's
 * profile and cache folders. Each folder is named by a shortened SHA-256 digest of the account,
 * under roots taken from AppFolders. An empty root gives an empty path, and then no window is
 * made. createConfigured fills a CreateConfiguration from the purpose and the main window, has
 * WebViewWindow::create build the window, and places it over the main window unless a saved place
 * exists. It then installs the handlers, the user agent and the context script; launch adds the
 * title and Escape handling, then loads the address.
 */
#include "web_view_factory.h"

#include "core/window_geometry.h"
#include "logging/logging.h"
#include "services/session/local_storage.h"
#include "settings/app_config.h"
#include "settings/app_folders.h"
#include "web_view_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSslCertificate>
#include <QSslKey>

#include <cmath>

namespace WebViewFactory {

QSize roundedSize(const QSizeF &size)
{
    // std::lround rounds halves away from zero: 1279.5 becomes 1280 and -0.5 becomes -1.
    return QSize(int(std::lround(size.width())), int(std::lround(size.height())));
}

void trustCertificate(const QSslCertificate &certificate)
{
    static const QByteArray flag = QByteArrayLiteral("--ignore-certificate-errors-spki-list=");
    // Other flags already in the variable are kept. Empty pieces from doubled spaces and any
    // earlier key flag are dropped, so a second call replaces the trusted key rather than adding
    // one, and a null certificate removes it.
    QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    flags.removeIf([](const QByteArray &f) { return f.isEmpty() || f.startsWith(flag); });
    if (!certificate.isNull()) {
        // The engine matches the key's digest (SHA-256 of its SubjectPublicKeyInfo).
        const QByteArray key
            = QCryptographicHash::hash(certificate.publicKey().toDer(), QCryptographicHash::Sha256).toBase64();
        flags.append(flag + key);
    }
    // The variable is read only when the engine starts, so a call after the first web window
    // changes nothing for this run.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
}

namespace {
// The account's folder name: a digest, so that the address never names a file.
QString accountFolderName(const QString &account)
{
    // The prefix is hashed together with the account, and only the first 20 hex digits are kept,
    // giving names such as "account-" plus 20 hex characters.
    return QStringLiteral("account-")
        + QString::fromLatin1(
            QCryptographicHash::hash(("ruvo-web:" + account).toUtf8(), QCryptographicHash::Sha256).toHex().left(20));
}
} // namespace

QString profileFolderFor(const QString &account)
{
    const QString root = AppFolders::webProfile(AppConfig::current());
    return root.isEmpty() ? QString() : QDir(root).filePath(accountFolderName(account));
}

QString cacheFolderFor(const QString &account)
{
    const QString root = AppFolders::webCache(AppConfig::current());
    return root.isEmpty() ? QString() : QDir(root).filePath(accountFolderName(account));
}

QString dataFolder()
{
    return profileFolderFor(LocalStorage::currentAccount());
}

void clearAll()
{
    forgetAccount(LocalStorage::currentAccount());
}

void forgetAccount(const QString &account)
{
    // An empty profile folder means there is no web profile root, so there is nothing to clear.
    if (!profileFolderFor(account).isEmpty())
        WebViewWindow::clearAll(profileFolderFor(account), cacheFolderFor(account));
}

void removeClearedProfiles()
{
    WebViewWindow::removeClearedProfiles(
        AppFolders::webProfile(AppConfig::current()), AppFolders::webCache(AppConfig::current()));
}

QString contextScript()
{
    return QStringLiteral(
        "const mixinContext = {platform: 'Desktop', conversation_id: 'conversationId', immersive: false, "
        "app_version: '" RUVO_VERSION "', appearance: 'dark'};\n"
        "window.MixinContext = {getContext: function () { return JSON.stringify(mixinContext); }};\n");
}

QString answerPrompt(const QString &prompt)
{
    if (prompt == QLatin1String("test"))
        return QStringLiteral("Hello World!");
    if (prompt == QLatin1String("init"))
        return QStringLiteral("initial prompt");
    return {};
}

WebViewWindow *createConfigured(QQmlEngine *engine, const QQuickWindow *mainWindow, Purpose purpose)
{
    if (!engine)
        return nullptr;
    // Without a main window a 1280×720 window is made; the same size is used later to place it.
    const QSize size = mainWindow ? roundedSize(QSizeF(mainWindow->width(), mainWindow->height())) : QSize(1280, 720);
    const QString folder = dataFolder();
    if (folder.isEmpty())
        return nullptr;
    WebViewWindow::CreateConfiguration config;
    config.windowWidth = size.width();
    config.windowHeight = size.height();
    config.title = purpose == Purpose::Payment ? QStringLiteral("الدفع — RUVO") : QStringLiteral("RUVO");
    config.titleBarHeight = 0;
#ifdef Q_OS_MACOS
    config.titleBarTopPadding = 20;
#else
    config.titleBarTopPadding = 0;
#endif
    config.userDataFolder = folder;
    config.cacheFolder = cacheFolderFor(LocalStorage::currentAccount());
    const bool payment = purpose == Purpose::Payment;
    config.navigation = payment ? UrlPolicy::Use::PaymentNavigation : UrlPolicy::Use::BookNavigation;
    config.showAddress = payment;
    config.errorTitle = payment ? QStringLiteral("تعذر فتح صفحة الدفع") : QStringLiteral("تعذر فتح الكتاب");
    // A book is read at the size, in the place and the zoom the reader left
    // it; a payment is a moment's page, sized like the main window.
    config.remembersZoom = !payment;
    config.geometryKey = payment ? QString() : QStringLiteral("bookWindow");
    config.allowsFullScreen = !payment;
    // Checked before the window is made: a book window with a saved place keeps that place and is
    // not moved over the main window.
    const bool savedPlace = !config.geometryKey.isEmpty() && WindowGeometry::hasSaved(config.geometryKey);
    WebViewWindow *window = WebViewWindow::create(engine, config);
    if (!window)
        return nullptr;
    // Placement needs the main window's screen for its usable area; otherwise the window manager
    // decides.
    if (mainWindow && mainWindow->screen() && window->window() && !savedPlace)
        window->window()->setGeometry(
            placeBeside(mainWindow->geometry(), size, mainWindow->screen()->availableGeometry()));
    window->registerJavaScriptMessageHandler(QStringLiteral("test"), [](const QString &name, const QString &body) {
        diag(QStringLiteral("on javaScipt message: "), name + QLatin1Char(' ') + body);
    });
    window->setApplicationNameForUserAgent(QStringLiteral("RUVO"));
    // The page's default text is ignored; prompts that answerPrompt does not know get an empty
    // answer.
    window->setPromptHandler([](const QString &prompt, const QString &) { return answerPrompt(prompt); });
    window->addScriptToExecuteOnDocumentCreated(contextScript());
    return window;
}

QRect placeBeside(const QRect &mainWindow, const QSize &size, const QRect &available)
{
    // Centred on the main window's centre, so a window the size of the main window covers it
    // exactly; WindowGeometry::fitted then brings it within the screen's usable area.
    QRect wanted(QPoint(0, 0), size);
    wanted.moveCenter(mainWindow.center());
    return WindowGeometry::fitted(wanted, available);
}

WebViewWindow *launch(QQmlEngine *engine, const QQuickWindow *mainWindow, const QString &url, const QString &bookName)
{
    WebViewWindow *window = createConfigured(engine, mainWindow);
    if (!window)
        return nullptr;
    // A name of only spaces leaves the title that createConfigured set.
    if (!bookName.trimmed().isEmpty() && window->window())
        window->window()->setTitle(bookName.trimmed() + QStringLiteral(" — RUVO"));
    // Registered before launch so that the Escape script is already in place for the first
    // document.
    window->closeOnUnhandledEscape();
    window->launch(url);
    return window;
}

} // namespace WebViewFactory
