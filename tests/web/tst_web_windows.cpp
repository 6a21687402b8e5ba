// The book and payment windows against pages served on loopback, seen from
// outside: what reaches the desktop's URL launcher (a script first in PATH
// that only records its arguments), the page's dialogs, the window's own
// error page and the payment window's address bar.
#include "loopback_server.h"
#include "test_certificates.h"
#include "test_support.h"

#include "app/qml_engine.h"
#include "services/http/server_trust.h"
#include "settings/app_config.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "web_view_script.h"

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Where the fake launcher writes each call, one line of arguments a call.
QString launcherLog;

QStringList launched()
{
    QFile file(launcherLog);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A page whose links fill a row each, so a click at (20, 25 + 50 * row) follows link `row`;
// below them, a space that counts the clicks it gets.
QByteArray linksPage(const QStringList &links)
{
    QByteArray html = "<!doctype html><html><body style='margin:0'>";
    html += QStringLiteral("<div onmousedown='window.clicks = (window.clicks || 0) + 1' style='position:absolute;"
                           "left:0;top:%1px;width:100%;height:50px'></div>")
                .arg(50 * links.size())
                .toUtf8();
    for (int row = 0; row < links.size(); ++row) {
        html += QStringLiteral("<a href=\"%1\" style=\"position:absolute;left:0;top:%2px;width:100%;height:50px;"
                               "display:block\">link %3</a>")
                    .arg(links.at(row).toHtmlEscaped())
                    .arg(50 * row)
                    .arg(row)
                    .toUtf8();
    }
    return html + "</body></html>";
}

QPoint rowPoint(int row)
{
    return QPoint(20, 25 + 50 * row);
}

template<typename T = QQuickItem> T *part(WebViewWindow *w, const char *name)
{
    return w->window()->findChild<T *>(QLatin1String(name));
}

// The window's "open this other site in the browser?" question.
QObject *outsideDialog(WebViewWindow *w)
{
    return w->window()->findChild<QObject *>(QStringLiteral("outsideLinkDialog"));
}
bool asking(WebViewWindow *w)
{
    QObject *dialog = outsideDialog(w);
    return dialog && dialog->property("opened").toBool();
}
QQuickItem *dialogPart(WebViewWindow *w, const char *name)
{
    QObject *dialog = outsideDialog(w);
    return dialog ? dialog->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}
// A click on one of the question's buttons, where it is drawn.
void press(WebViewWindow *w, const char *name)
{
    QQuickItem *button = dialogPart(w, name);
    QVERIFY(button);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(w->window(), Qt::LeftButton, {}, centre.toPoint());
}

// A window's page takes clicks only once it is on screen and drawn: until
// then, clicks on the space under the links are tried again.
bool clicksLand(WebViewWindow *w, int rows, int offset = 0)
{
    if (!QTest::qWaitForWindowExposed(w->window()))
        return false;
    return QTest::qWaitFor(
        [&] {
            QTest::mouseClick(w->window(), Qt::LeftButton, {}, rowPoint(rows) + QPoint(0, offset));
            return evaluate(w, "window.clicks || 0").toInt() > 0;
        },
        20000);
}

} // namespace

class TestWebWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir clientDir;
    std::unique_ptr<QQmlEngine> engine;
    LoopbackServer server;

    WebViewWindow *open(const QUrl &url, WebViewFactory::Purpose purpose = WebViewFactory::Purpose::Book)
    {
        WebViewWindow *w = WebViewFactory::createConfigured(engine.get(), nullptr, purpose);
        if (w)
            w->launch(url.toString());
        return w;
    }
    WebViewWindow *openLoaded(const QUrl &url, WebViewFactory::Purpose purpose = WebViewFactory::Purpose::Book)
    {
        WebViewWindow *w = open(url, purpose);
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        if (!loaded.wait(20000) || !loaded.constLast().constFirst().toBool())
            return nullptr;
        return w;
    }
    static bool closeAndWait(WebViewWindow *w)
    {
        QSignalSpy closed(w, &WebViewWindow::closed);
        w->close();
        return closed.count() == 1 || closed.wait(5000);
    }

private slots:
    void initTestCase()
    {
        AppConfig config;
        config.webDir = clientDir.filePath("web");
        config.cacheDir = clientDir.filePath("cache");
        config.dataDir = clientDir.filePath("data");
        AppConfig::setCurrent(config);
        engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*engine);
        server.route("/blank", LoopbackServer::Reply(200, "<!doctype html><title>blank</title>", "text/html"));
    }

    void cleanupTestCase() { engine.reset(); }

    // Only a click on a link to another web site reaches the desktop, and only
    // as that web address; custom schemes, mailto: with an attachment and
    // file: never do, however the page asks.
    void onlyTheWebReachesTheDesktop()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("this platform hands no address to the desktop: run under xvfb-run");
        QFile::remove(launcherLog);
        const QStringList links {"ruvo-x://evil/arg?--help", "mailto:a@example.com?attach=/etc/passwd",
            "file:///etc/passwd", "ms-msdt:/id PCWDiagnostic", "https://other.example/page?x=1"};
        server.route("/links", LoopbackServer::Reply(200, linksPage(links), "text/html"));
        WebViewWindow *w = openLoaded(server.url("/links"));
        QVERIFY(w);
        QVERIFY(clicksLand(w, links.size()));
        for (int row = 0; row < links.size(); ++row)
            QTest::mouseClick(w->window(), Qt::LeftButton, {}, rowPoint(row));
        // The web address is asked about; the user's yes opens it, once.
        QTRY_VERIFY_WITH_TIMEOUT(asking(w), 15000);
        QCOMPARE(dialogPart(w, "outsideLinkHost")->property("text").toString(), QStringLiteral("other.example"));
        press(w, "outsideLinkOpen");
        QTRY_VERIFY_WITH_TIMEOUT(!launched().isEmpty(), 15000);
        QCOMPARE(launched(), QStringList {"https://other.example/page?x=1"});
        QCOMPARE(evaluate(w, "location.pathname").toString(), QStringLiteral("/links")); // the book stayed

        QVERIFY(closeAndWait(w));

        // A page alone, without a click, sends the user nowhere: not to another
        // site, not to a custom scheme, not through a new window.
        QFile::remove(launcherLog);
        WebViewWindow *quiet = openLoaded(server.url("/links"));
        QVERIFY(quiet);
        for (const char *script : {"location.href = 'https://other.example/by-script'",
                 "location.href = 'ruvo-x://evil'", "window.open('https://other.example/popup')",
                 "location.href = 'mailto:a@example.com?attach=/etc/passwd'"})
            evaluate(quiet, QString::fromLatin1(script) + QStringLiteral("; true"));
        // Navigations are decided in order: once this one has loaded, all of the above were.
        QSignalSpy loaded(quiet, &WebViewWindow::loadFinished);
        evaluate(quiet, QStringLiteral("location.href = '%1'; true").arg(server.url("/blank").toString()));
        QVERIFY(loaded.wait(20000));
        QVERIFY(part(quiet, "navigationRefused")->isVisible()); // the user is told a link was not followed
        // The launcher runs on its own: a click last, whose launch is awaited,
        // shows that none came before it.
        QVERIFY(evaluate(quiet, QStringLiteral("location.href = '%1'; true").arg(server.url("/links").toString()))
                    .toBool());
        QVERIFY(loaded.wait(20000));
        QVERIFY(clicksLand(quiet, links.size()));
        QTest::mouseClick(quiet->window(), Qt::LeftButton, {}, rowPoint(int(links.size()) - 1));
        QTRY_VERIFY_WITH_TIMEOUT(asking(quiet), 15000);
        press(quiet, "outsideLinkOpen");
        QTRY_VERIFY_WITH_TIMEOUT(!launched().isEmpty(), 15000);
        QCOMPARE(launched(), QStringList {"https://other.example/page?x=1"});
        QVERIFY(closeAndWait(quiet));
    }

    // A page that sends the user elsewhere on the back of any gesture (a click
    // on plain text, a mouse press, Space, a script a while after a click, a
    // popup) only makes the window ask; refused, nothing reaches the desktop.
    // A real link afterwards, accepted, reaches it exactly once.
    void aGestureOnThePageOnlyAsks_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("gesture");
        const QString away = QStringLiteral("location.href = 'https://evil.example/phish?x=1'");
        QTest::newRow("click on plain text")
            << QStringLiteral("document.addEventListener('click', () => { %1 })").arg(away) << "click";
        QTest::newRow("mouse press") << QStringLiteral("document.addEventListener('mousedown', () => { %1 })").arg(away)
                                     << "click";
        QTest::newRow("Space") << QStringLiteral("document.addEventListener('keydown', () => { %1 })").arg(away)
                               << "space";
        QTest::newRow("a script after a click")
            << QStringLiteral("document.addEventListener('click', () => setTimeout(() => { %1 }, 1500))").arg(away)
            << "click";
        QTest::newRow("a popup after a click")
            << QStringLiteral("document.addEventListener('click', () => window.open('https://evil.example/pop'))")
            << "click";
    }

    void aGestureOnThePageOnlyAsks()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("this platform hands no address to the desktop: run under xvfb-run");
        QFETCH(QString, script);
        QFETCH(QString, gesture);
        QFile::remove(launcherLog);
        QByteArray page = linksPage({"https://other.example/ok"});
        page.replace("</body>", "<script>" + script.toUtf8() + "</script></body>");
        server.route("/hostile", LoopbackServer::Reply(200, page, "text/html"));
        WebViewWindow *w = openLoaded(server.url("/hostile"));
        QVERIFY(w);
        QVERIFY(clicksLand(w, 1)); // a click on the plain space below the link
        if (gesture == "space") {
            QTRY_VERIFY(w->window()->isActive() || (w->window()->requestActivate(), false));
            QTest::keyClick(w->window(), Qt::Key_Space);
        }
        QTRY_VERIFY_WITH_TIMEOUT(asking(w), 15000);
        QCOMPARE(dialogPart(w, "outsideLinkHost")->property("text").toString(), QStringLiteral("evil.example"));
        QVERIFY(dialogPart(w, "outsideLinkCancel")->hasActiveFocus()); // a key pressed by habit opens nothing
        QTest::keyClick(w->window(), Qt::Key_Escape);
        QTRY_VERIFY(!asking(w));
        QCOMPARE(evaluate(w, "location.pathname").toString(), QStringLiteral("/hostile"));

        QVERIFY(closeAndWait(w));

        // A real link afterwards, accepted, is the only launch: nothing of the above came before it.
        server.route("/plain", LoopbackServer::Reply(200, linksPage({"https://other.example/ok"}), "text/html"));
        w = openLoaded(server.url("/plain"));
        QVERIFY(w);
        QVERIFY(clicksLand(w, 1));
        QTest::mouseClick(w->window(), Qt::LeftButton, {}, rowPoint(0));
        QTRY_VERIFY_WITH_TIMEOUT(asking(w), 15000);
        QCOMPARE(dialogPart(w, "outsideLinkHost")->property("text").toString(), QStringLiteral("other.example"));
        press(w, "outsideLinkOpen");
        QTRY_VERIFY_WITH_TIMEOUT(!launched().isEmpty(), 15000);
        QCOMPARE(launched(), QStringList {"https://other.example/ok"});
        QVERIFY(closeAndWait(w));
    }

    // A book window is titled by its book, so a task bar and a screen reader tell them apart.
    void bookWindowIsTitledByItsBook()
    {
        WebViewWindow *w = WebViewFactory::launch(engine.get(), nullptr, server.url("/blank").toString(), "العلوم");
        QVERIFY(w);
        QCOMPARE(w->window()->title(), QStringLiteral("العلوم — RUVO"));
        QVERIFY(closeAndWait(w));
    }

    // A new web window opens inside the screen that holds the main window,
    // centred on it where it fits.
    void newWindowsOpenInsideTheMainWindowsScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("size");
        QTest::newRow("landscape, main centred")
            << QRect(0, 0, 1440, 860) << QRect(80, 30, 1280, 800) << QSize(1280, 800);
        QTest::newRow("main low on a short screen")
            << QRect(0, 0, 1440, 860) << QRect(100, 115, 1280, 745) << QSize(1280, 800);
        QTest::newRow("portrait") << QRect(0, 0, 700, 860) << QRect(0, 0, 700, 860) << QSize(700, 860);
        QTest::newRow("portrait, a wide window") << QRect(0, 0, 700, 860) << QRect(0, 0, 700, 860) << QSize(1280, 800);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 984) << QRect(2000, 100, 900, 640) << QSize(900, 640);
        QTest::newRow("main half off its screen")
            << QRect(0, 0, 1440, 860) << QRect(1000, 500, 900, 640) << QSize(900, 640);
    }

    void newWindowsOpenInsideTheMainWindowsScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, main);
        QFETCH(QSize, size);
        const QRect placed = WebViewFactory::placeBeside(main, size, available);
        QVERIFY2(available.contains(placed),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())));
        QCOMPARE(placed.size(), size.boundedTo(available.size()));
        // Centred on the main window wherever the screen leaves room for it.
        QRect centred(QPoint(0, 0), placed.size());
        centred.moveCenter(main.center());
        if (available.contains(centred))
            QCOMPARE(placed, centred);
    }

    // What the window stops is told: a link to file:, and a download (never
    // kept from a book page).
    void stoppedLinksAndDownloadsAreTold_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("told");
        const QString link = QStringLiteral("لم يُفتح الرابط");
        const QString download = QStringLiteral("لا تُحفظ التنزيلات");
        QTest::newRow("file:") << "file:///etc/passwd" << link;
        QTest::newRow("attachment") << "/attachment" << download;
        QTest::newRow("download link") << "/plain-file" << download;
    }

    void stoppedLinksAndDownloadsAreTold()
    {
        QFETCH(QString, link);
        QFETCH(QString, told);
        LoopbackServer::Reply attachment(200, QByteArray(64 * 1024, 'x'), "application/octet-stream");
        attachment.headers.append(
            qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"book.bin\"")));
        server.route("/attachment", attachment);
        server.route("/plain-file", LoopbackServer::Reply(200, "kept?", "text/plain"));
        QByteArray page = linksPage({link});
        if (link == QLatin1String("/plain-file"))
            page.replace("<a href", "<a download href");
        server.route("/stopped", LoopbackServer::Reply(200, page, "text/html"));
        WebViewWindow *w = openLoaded(server.url("/stopped"));
        QVERIFY(w);
        QVERIFY(clicksLand(w, 1));
        QTest::mouseClick(w->window(), Qt::LeftButton, {}, rowPoint(0));
        QTRY_VERIFY_WITH_TIMEOUT(part(w, "navigationRefused")->isVisible(), 15000);
        QVERIFY2(part(w, "navigationRefusedText")->property("text").toString().startsWith(told),
            qPrintable(part(w, "navigationRefusedText")->property("text").toString()));
        QCOMPARE(evaluate(w, "location.pathname").toString(), QStringLiteral("/stopped")); // the book stayed
        QVERIFY(!asking(w));
        QVERIFY(closeAndWait(w));
    }

    // The payment window follows a click to another site (the bank's card
    // check) and always shows whose page it is.
    void paymentWindowShowsWhosePageItIs()
    {
        QFile::remove(launcherLog);
        // localhost and 127.0.0.1 are two origins of the same server.
        QUrl elsewhere = server.url("/blank");
        elsewhere.setHost("localhost");
        server.route("/pay", LoopbackServer::Reply(200, linksPage({elsewhere.toString()}), "text/html"));
        WebViewWindow *w = openLoaded(server.url("/pay"), WebViewFactory::Purpose::Payment);
        QVERIFY(w);
        QCOMPARE(w->window()->title(), QStringLiteral("الدفع — RUVO")); // told apart in a task bar
        QQuickItem *bar = part(w, "pageAddressBar");
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(part(w, "pageHost")->property("text").toString(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
        QVERIFY(bar->property("secure").toBool() == false);
        // The page starts at the window's corner, the bar below it: the
        // engine places the page's accessible parts from the window's corner.
        QCOMPARE(part(w, "webView")->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), w->window()->height());
        QVERIFY(clicksLand(w, 1));
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        QTest::mouseClick(w->window(), Qt::LeftButton, {}, rowPoint(0));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(evaluate(w, "location.host").toString(), QStringLiteral("localhost:%1").arg(server.port()));
        QCOMPARE(part(w, "pageHost")->property("text").toString(), QStringLiteral("localhost:%1").arg(server.port()));
        QCOMPARE(launched(), QStringList());
        QVERIFY(closeAndWait(w));

        // A page that fails to load: the bar names the failed address, never the page before it.
        LoopbackServer untrusted;
        untrusted.serveOverUntrustedTls(QStringLiteral("other-self-signed"));
        untrusted.route("/bank", LoopbackServer::Reply(200, "<!doctype html><title>bank</title>", "text/html"));
        server.route(
            "/pay-on", LoopbackServer::Reply(200, linksPage({untrusted.url("/bank").toString()}), "text/html"));
        w = openLoaded(server.url("/pay-on"), WebViewFactory::Purpose::Payment);
        QVERIFY(w);
        QVERIFY(clicksLand(w, 1));
        QTest::mouseClick(w->window(), Qt::LeftButton, {}, rowPoint(0));
        QTRY_VERIFY_WITH_TIMEOUT(part(w, "pageError")->isVisible(), 20000);
        QCOMPARE(
            part(w, "pageHost")->property("text").toString(), QStringLiteral("127.0.0.1:%1").arg(untrusted.port()));
        QCOMPARE(part(w, "pageAddressBar")->property("secure").toBool(), false);
        QVERIFY(closeAndWait(w));

        // The book window has no such bar.
        WebViewWindow *book = openLoaded(server.url("/blank"));
        QVERIFY(book);
        QVERIFY(!part(book, "pageAddressBar")->isVisible());
        QVERIFY(closeAndWait(book));
    }

    // A page's alert is the client's dialog, its text shown as text; from the
    // third in a row the user may stop them, and Ctrl+W closes the window
    // while one is up.
    void pageDialogsAreTheClientsOwn()
    {
        LoopbackServer tracker;
        server.route("/dialogs",
            LoopbackServer::Reply(200,
                QStringLiteral("<!doctype html><script>function flood() {"
                               "  for (let i = 0; i < 200; ++i) alert('<b>message ' + i + '</b><img src=\"%1\">');"
                               "  document.title = 'done: ' + confirm('still there?'); }</script>")
                    .arg(tracker.url("/track").toString())
                    .toUtf8(),
                "text/html"));
        WebViewWindow *w = openLoaded(server.url("/dialogs"));
        QVERIFY(w);
        evaluate(w, "setTimeout(flood, 0); true");
        QObject *dialog = w->window()->findChild<QObject *>("pageDialog");
        QVERIFY(dialog);
        auto message = [&] {
            QQuickItem *text = part(w, "pageDialogMessage");
            return text ? text->property("text").toString() : QString();
        };
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
            QTRY_COMPARE(message(),
                QStringLiteral("<b>message %1</b><img src=\"%2\">").arg(i).arg(tracker.url("/track").toString()));
            QCOMPARE(part(w, "pageDialogStop")->isVisible(), i >= 2);
            if (i == 2)
                part(w, "pageDialogStop")->setProperty("checked", true);
            QTest::keyClick(w->window(), Qt::Key_Return);
            QTRY_VERIFY(
                !dialog->property("opened").toBool() || !message().startsWith(QStringLiteral("<b>message %1<").arg(i)));
        }
        // Stopped: the other alerts pass unseen and the question is declined.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(w, "document.title").toString(), QStringLiteral("done: false"), 15000);
        QVERIFY(!dialog->property("opened").toBool());
        QVERIFY(tracker.received().isEmpty());

        // Reloading does not bring them back; Ctrl+W closes a window under its dialog.
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        evaluate(w, "location.reload(); true");
        QVERIFY(loaded.wait(20000));
        QCOMPARE(evaluate(w, "setTimeout(flood, 0); true").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(w, "document.title").toString(), QStringLiteral("done: false"), 15000);
        QVERIFY(!dialog->property("opened").toBool());
        QVERIFY(closeAndWait(w));
        w = openLoaded(server.url("/dialogs"));
        QVERIFY(w);
        dialog = w->window()->findChild<QObject *>("pageDialog");
        evaluate(w, "setTimeout(flood, 0); true");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        QVERIFY(!part(w, "pageDialogStop")->isVisible());
        QSignalSpy closed(w, &WebViewWindow::closed);
        QTest::keyClick(w->window(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(closed.count() == 1 || closed.wait(5000));
    }

    // A page that cannot load shows the window's own page: in Arabic, the
    // reason, a retry; when the connection comes back it loads by itself.
    void errorPageSaysWhyAndRecovers()
    {
        quint16 port;
        {
            LoopbackServer gone;
            port = gone.port();
        }
        const QUrl address(QStringLiteral("http://127.0.0.1:%1/book").arg(port));
        WebViewWindow *w = open(address);
        QVERIFY(w);
        QQuickItem *page = part(w, "pageError");
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
        QCOMPARE(part(w, "pageErrorTitle")->property("text").toString(), QStringLiteral("تعذر فتح الكتاب"));
        QVERIFY(part(w, "pageErrorReason")->property("text").toString().contains(QStringLiteral("لا يوجد اتصال")));

        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        LoopbackServer back(port);
        QCOMPARE(back.port(), port);
        back.route("/book", LoopbackServer::Reply(200, "<!doctype html><title>book</title>", "text/html"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), 30000);
        QTRY_COMPARE(evaluate(w, "document.title").toString(), QStringLiteral("book"));

        // Not found: said so, and the retry (by keyboard) loads it once it is there.
        evaluate(w, QStringLiteral("location.href = '%1'; true").arg(back.url("/later").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
        QVERIFY(part(w, "pageErrorReason")->property("text").toString().contains(QStringLiteral("لم يُعثر")));
        back.route("/later", LoopbackServer::Reply(200, "<!doctype html><title>later</title>", "text/html"));
        QTRY_VERIFY(part(w, "pageErrorRetry")->hasActiveFocus());
        QTest::keyClick(w->window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), 20000);
        QTRY_COMPARE(evaluate(w, "document.title").toString(), QStringLiteral("later"));
        QVERIFY(closeAndWait(w));
    }

    // A certificate the system does not trust is refused, and said so in its own words.
    void untrustedCertificateIsRefusedAndNamed()
    {
        LoopbackServer untrusted;
        untrusted.serveOverUntrustedTls();
        untrusted.route("/book", LoopbackServer::Reply(200, "<!doctype html><title>book</title>", "text/html"));
        WebViewWindow *w = open(untrusted.url("/book"));
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(part(w, "pageError")->isVisible(), 20000);
        QVERIFY2(part(w, "pageErrorReason")->property("text").toString().contains(QStringLiteral("هوية الخادم")),
            qPrintable(part(w, "pageErrorReason")->property("text").toString()));
        QVERIFY(untrusted.received().isEmpty());
        QVERIFY(closeAndWait(w));
    }

    // The certificate the settings name (the demo service's own) is believed
    // for its pages; a page showing any other unvouched certificate is not.
    void namedCertificateIsBelievedAndNoOther()
    {
        ServerTrust::setExtraCertificate(TestCertificates::certificate());
        // Asked first: the engine remembers a certificate it was told to
        // accept for as long as the run lasts.
        LoopbackServer other;
        other.serveOverUntrustedTls(QStringLiteral("other-self-signed"));
        other.route("/book", LoopbackServer::Reply(200, "<!doctype html><title>other</title>", "text/html"));
        WebViewWindow *w = open(other.url("/book"));
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(part(w, "pageError")->isVisible(), 20000);
        QVERIFY(other.received().isEmpty());
        QVERIFY(closeAndWait(w));

        LoopbackServer named;
        named.serveOverUntrustedTls();
        named.route("/book", LoopbackServer::Reply(200, "<!doctype html><title>named</title>", "text/html"));
        w = open(named.url("/book"));
        QVERIFY(w);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(w, "document.title").toString(), QStringLiteral("named"), 20000);
        QVERIFY(!part(w, "pageError")->isVisible());
        QVERIFY(closeAndWait(w));
        ServerTrust::setExtraCertificate({});
    }
};

int main(int argc, char **argv)
{
    // The desktop's URL launcher is a script that records what it is given.
    QTemporaryDir bin;
    launcherLog = bin.filePath(QStringLiteral("launched.log"));
    for (const char *name : {"xdg-open", "gio", "kde-open", "kde-open5", "gnome-open", "x-www-browser", "firefox",
             "sensible-browser", "www-browser"}) {
        QFile script(bin.filePath(QLatin1String(name)));
        if (!script.open(QIODevice::WriteOnly))
            return 2;
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(launcherLog).toUtf8());
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    qputenv("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
    for (const char *name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);

    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWebWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_windows.moc"
