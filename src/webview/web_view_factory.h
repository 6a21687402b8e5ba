#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

class QQmlEngine;
class QSslCertificate;
class QQuickWindow;
class WebViewWindow;

// Makes the client's web-view windows: the book window, and the payment
// window that is configured the same way.
namespace WebViewFactory {

// The book window: sized like the main window the first time, then as the
// last one was left; the context script and the prompt answers in place
// before the page loads, the page at the zoom this book was left at. Each call opens one more
// window; nullptr (and nothing shown) when it cannot be made.
// bookName titles the window ("<name> — RUVO"), so that a task bar and a
// screen reader tell the windows apart.
WebViewWindow *launch(
    QQmlEngine *engine, const QQuickWindow *mainWindow, const QString &url, const QString &bookName = {});
// Where a new web window of size opens: centred on the main window, inside
// the part of its screen that windows may use.
QRect placeBeside(const QRect &mainWindow, const QSize &size, const QRect &available);
enum class Purpose {
    Book, // stays on the book's site; other sites open in the browser after a click
    Payment, // follows the card's checks to any https site, its host always shown
};
// A new window configured like the book window (size, title, data folder,
// message and prompt handlers, user agent, context script), not yet launched.
WebViewWindow *createConfigured(QQmlEngine *engine, const QQuickWindow *mainWindow, Purpose purpose = Purpose::Book);

// The web views' user-data folder of the signed-in account, shared by its
// book and payment windows: each account has a profile of its own, in a
// folder named by a digest of the account (never its address), so that
// nothing one account's pages stored is reachable by another's.
QString dataFolder();
// An account's profile folder and the web views' HTTP cache of it.
QString profileFolderFor(const QString &account);
QString cacheFolderFor(const QString &account);
// Has the web engine believe the settings' extra certificate (the demo
// service's own) as it believes an authority's, rather than through a
// per-page override: the engine keeps nothing of a page loaded through an
// override, so a book read once would not open without the service. Takes
// effect when the engine starts, at the first web window. A null
// certificate adds nothing.
void trustCertificate(const QSslCertificate &certificate);
// Discards what the signed-in account's pages keep (see WebViewWindow::clearAll).
void clearAll();
// Sign-out: what the account's pages kept is removed now, or (while the
// engine holds its files) at the next start, before any page runs.
void forgetAccount(const QString &account);
// At start, before any web window: see WebViewWindow::removeClearedProfiles.
void removeClearedProfiles();
// Rounds each side to the nearest integer, halves away from zero.
QSize roundedSize(const QSizeF &size);
// The script run in every document of a book window.
QString contextScript();
QString answerPrompt(const QString &prompt);

} // namespace WebViewFactory
