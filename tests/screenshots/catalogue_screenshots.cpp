// Drives the catalogue against the stand-in and saves screenshots of its screens:
//   catalogue_screenshots OUTPUT_FOLDER   (run under xvfb-run for real rendering)
#include "../catalogue/client_scene.h"
#include "standin_process.h"

#include "core/connectivity.h"
#include "theme/fonts.h"
#include "webview/web_view_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

// Imports the statically linked QML plugin so its QML types can be used in this executable.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

int main(int argc, char *argv[])
{
    // QtWebEngineQuick::initialize must run before QGuiApplication is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    loadPackagedFonts();
    // The output folder is the first argument, or the current directory if none is given. mkpath
    // creates it when missing.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // save pauses, grabs the window to NAME.png in the output folder, and prints the name on
    // standard output.
    const auto save = [&out](QQuickWindow *window, const QString &name) {
        QTest::qWait(1800); // entrance animations and cover fades
        window->grabWindow().save(out + "/" + name + ".png");
        std::printf("%s\n", qPrintable(name));
    };

    StandinProcess standin;
    // A failure to start the service, write the session or build the scene exits with status 1
    // before any screenshot is taken.
    if (!standin.start())
        return 1;
    QTemporaryDir data;
    // Signed in, so the library is kept for the account and its books remembered.
    if (!standin.writeSignedInSession(data.path(), QStringLiteral("active@example.com")))
        return 1;
    ClientScene scene(standin.clientConfig(data.path()));
    if (!scene.ready())
        return 1;
    QQuickWindow *window = scene.window();
    window->resize(1280, 800);
    // Opens the home screen as the only route, with FreshControllers.
    scene.navigator().replaceAll("HomeScreen", {}, Navigator::FreshControllers);
    scene.waitForScreen("HomeScreen");
    (void)QTest::qWaitFor([&] { return scene.items("classCard").size() == 7; }, 10000);
    save(window, "home");

    QQuickItem *root = window->contentItem();
    scene.tap(scene.item("menuButton"));
    (void)QTest::qWaitFor([&] { return scene.item("drawerItem0", root) != nullptr; }, 5000);
    save(window, "drawer");
    // The drawer is found as the QML child "mainDrawer" of the top screen's item and closed
    // through invokeMethod.
    QObject *drawer = scene.topScreen()->property("item").value<QObject *>()->findChild<QObject *>("mainDrawer");
    QMetaObject::invokeMethod(drawer, "close");
    QTest::qWait(500);

    scene.tap(scene.items("classCard").value(0));
    scene.waitForScreen("SemesterScreen");
    (void)QTest::qWaitFor([&] { return scene.item("semesterCard1") != nullptr; }, 10000);
    save(window, "semesters");

    scene.tap(scene.item("semesterCard0"));
    scene.waitForScreen("ClassBooksScreen");
    (void)QTest::qWaitFor(
        [&] {
            // Waits until at least one cover exists and every cover reports status "loaded".
            const QList<QQuickItem *> covers = scene.items("cover");
            return !covers.isEmpty() && std::all_of(covers.cbegin(), covers.cend(), [](QQuickItem *c) {
                return c->property("status").toString() == QLatin1String("loaded");
            });
        },
        10000);
    save(window, "class-books");

    // A portrait capture at 600 by 900, after which the landscape size is restored.
    window->resize(600, 900);
    QTest::qWait(300);
    save(window, "class-books-portrait");
    window->resize(1280, 800);
    QTest::qWait(300);

    // Tapping the second book opens a top-level window whose "host" property holds an object.
    scene.tap(scene.items("bookCard").value(1));
    (void)QTest::qWaitFor(
        [] {
            for (QWindow *w : QGuiApplication::topLevelWindows())
                if (w->property("host").value<QObject *>())
                    return true;
            return false;
        },
        10000);
    const auto saveBookWindow = [&save](const QString &name) {
        // Each window whose host is a WebViewWindow is waited on for up to 20 seconds for
        // loadFinished, then saved and closed. A load that never finishes is still captured.
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (auto *host = qobject_cast<WebViewWindow *>(w->property("host").value<QObject *>())) {
                QSignalSpy loaded(host, &WebViewWindow::loadFinished);
                loaded.wait(20000);
                QTest::qWait(1500);
                save(host->window(), name);
                host->close();
            }
        }
    };
    saveBookWindow("book-window");

    // Back home: the book just read heads the continue-reading row.
    scene.tap(scene.items("bookCard").value(0));
    (void)QTest::qWaitFor([] { return QGuiApplication::topLevelWindows().size() > 1; }, 10000);
    // Closes the book window opened by the first card. Two backs then return from the books screen
    // to home.
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *host = qobject_cast<WebViewWindow *>(w->property("host").value<QObject *>()))
            host->close();
    scene.navigator().back();
    scene.navigator().back();
    scene.waitForScreen("HomeScreen");
    window->requestActivate();
    (void)QTest::qWaitFor([&] { return scene.item("recentBook1") != nullptr; }, 5000);
    save(window, "continue-reading");

    // The service stops: the kept library stays, under the banner.
    standin.stop();
    // Refreshes connectivity at once, so the offline banner appears without waiting for a periodic
    // check.
    Connectivity::instance()->refresh();
    (void)QTest::qWaitFor([&] { return scene.item("offlineBanner", root) != nullptr; }, 10000);
    save(window, "offline-home");

    // A book not read before cannot open: the window's own page says why.
    scene.tap(scene.items("classCard").value(0));
    scene.waitForScreen("SemesterScreen");
    (void)QTest::qWaitFor([&] { return scene.item("semesterCard0") != nullptr; }, 10000);
    // The 900 ms pauses let screen transitions finish before the next tap.
    QTest::qWait(900);
    scene.tap(scene.item("semesterCard0"));
    scene.waitForScreen("ClassBooksScreen");
    (void)QTest::qWaitFor([&] { return scene.items("bookCard").size() > 2; }, 10000);
    QTest::qWait(900);
    // The third book was never opened, so offline it has nothing kept to show.
    scene.tap(scene.items("bookCard").value(2));
    (void)QTest::qWaitFor([] { return QGuiApplication::topLevelWindows().size() > 1; }, 10000);
    saveBookWindow("book-window-offline");
    return 0;
}
