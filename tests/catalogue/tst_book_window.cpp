// The book viewer window against the stand-in's book pages: the context script,
// the prompt answers, the message handler, the user agent and the data folder.
#include "log_capture.h"
#include "standin_process.h"
#include "test_support.h"

#include "actions/book_launcher.h"
#include "app/qml_engine.h"
#include "core/window_geometry.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "web_view_script.h"

// Brings in the QML plugin's types, which qmlTypeId("Ruvo", 1, 0, "BookLauncher") below relies on.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

// Stands in for the desktop's URL handlers: records what it is asked to open.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // The addresses passed to open(), in the order they arrived.
    QStringList opened;
public slots:
    // The slot's name matches the "open" given to QDesktopServices::setUrlHandler, which calls it
    // by name.
    void open(const QUrl &url) { opened.append(url.toString()); }
};

class TestBookWindow : public QObject
{
    Q_OBJECT

    StandinProcess standin;
    QTemporaryDir clientDir;
    std::unique_ptr<QQmlEngine> engine;

    // Returns null when the factory refuses the address, no load finishes within 20 s, or the last
    // load reports failure. A null main is passed through to the factory.
    WebViewWindow *openBook(const QString &path, const QQuickWindow *main = nullptr)
    {
        WebViewWindow *w = WebViewFactory::launch(engine.get(), main, standin.serviceUrl(path).toString());
        if (!w)
            return nullptr;
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        // constLast is checked, so a failed load followed by a good one still counts as loaded.
        if (!loaded.wait(20000) || !loaded.constLast().constFirst().toBool())
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        AppConfig::setCurrent(standin.clientConfig(clientDir.path()));
        engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*engine);
    }

    void cleanupTestCase() { engine.reset(); }

    void sizeIsRoundedHalvesAwayFromZero_data()
    {
        QTest::addColumn<QSizeF>("logical");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1280.4 x 720.5") << QSizeF(1280.4, 720.5) << QSize(1280, 721);
        QTest::newRow("whole") << QSizeF(1024, 768) << QSize(1024, 768);
        QTest::newRow("halves up") << QSizeF(799.5, 600.49) << QSize(800, 600);
    }
    void sizeIsRoundedHalvesAwayFromZero()
    {
        QFETCH(QSizeF, logical);
        QFETCH(QSize, expected);
        // Each side rounds to nearest, with halves away from zero. For example, 720.5 becomes 721,
        // 799.5 becomes 800 and 600.49 becomes 600.
        QCOMPARE(WebViewFactory::roundedSize(logical), expected);
    }

    // A page cannot take its window off the web: custom schemes, mailto:,
    // file: and data: are refused; a web address still loads.
    void pagesStayOnTheWeb()
    {
        WebViewWindow *w = openBook(QStringLiteral("/books/1"));
        QVERIFY(w);
        // The starting address, kept so the final check can show that only the web navigation
        // changed it.
        const QString book = evaluate(w, "location.href").toString();
        for (const QString &address : {"ruvo-x://evil/arg?--help", "mailto:a@example.com?attach=/etc/passwd",
                 "file:///etc/passwd", "data:text/html,<p id=evil>x</p>", "ms-msdt:/id PCWDiagnostic"}) {
            // Each address becomes a JS string literal by encoding a one-element JSON array and
            // dropping its brackets, so quotes and backslashes stay escaped. The script returning
            // true only proves it ran, not that anything loaded.
            QVERIFY(evaluate(w,
                QStringLiteral("location.href = %1; true")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray {address}).toJson(QJsonDocument::Compact))
                             .mid(1)
                             .chopped(1)))
                        .toBool());
        }
        // Navigations are handled in order: once the web address has loaded, every
        // one before it has been decided, and none of them loaded.
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        evaluate(w, QStringLiteral("location.href = '%1'; true").arg(standin.serviceUrl("/books/2").toString()));
        QVERIFY(loaded.wait(20000));
        // The second book is now showing, so none of the refused addresses before it replaced the
        // page.
        QCOMPARE(evaluate(w, "location.href").toString(), standin.serviceUrl("/books/2").toString());
        QVERIFY(book != evaluate(w, "location.href").toString());

        // A click on a link of a custom scheme: the desktop's handlers never hear of it.
        LinkCatcher catcher;
        // Any custom-scheme or mailto link the window handed to the desktop would land in
        // catcher.opened.
        QDesktopServices::setUrlHandler("ruvo-x", &catcher, "open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        for (const QString &address : {"ruvo-x://evil/arg", "mailto:a@example.com?attach=/etc/passwd"}) {
            // The link is fixed over the whole viewport at the top z-index, so the click at (50,
            // 50) lands on it.
            QVERIFY(evaluate(w,
                QStringLiteral("(() => { const a = document.createElement('a'); a.href = '%1';"
                               "a.style = 'position:fixed;left:0;top:0;width:100%;height:100%;"
                               "display:block;z-index:9999'; a.textContent = 'x';"
                               "document.body.appendChild(a); return true; })()")
                    .arg(address))
                        .toBool());
            QTest::mouseClick(w->window(), Qt::LeftButton, {}, QPoint(50, 50));
        }
        // Loading another web page and waiting for it gives the clicks time to be handled before
        // catcher is read.
        evaluate(w, QStringLiteral("location.href = '%1'; true").arg(standin.serviceUrl("/books/1").toString()));
        QVERIFY(loaded.wait(20000));
        // The handlers are removed before the check, because a failing QVERIFY returns early and
        // would leave them pointing at catcher after it is destroyed.
        QDesktopServices::unsetUrlHandler("ruvo-x");
        QDesktopServices::unsetUrlHandler("mailto");
        QVERIFY2(catcher.opened.isEmpty(), qPrintable(catcher.opened.join(' ')));
        w->close();
    }

    void pageSeesContextAndPromptFromItsFirstLine()
    {
        // The first book window of a data folder is sized like the main window.
        QSettings(WindowGeometry::file(), QSettings::IniFormat).remove(QStringLiteral("bookWindow"));
        // (A main window that fits its screen: a new window never reaches past the screen.)
        QQuickWindow main;
        // Example: with 800×600 available, 900×640 becomes 800×600.
        main.resize(QSize(900, 640).boundedTo(main.screen()->availableSize()));
        WebViewWindow *w = openBook(QStringLiteral("/books/1"), &main);
        QVERIFY(w);
        QCOMPARE(w->window()->title(), QStringLiteral("RUVO"));
        QCOMPARE(w->window()->size(), main.size());
        QVERIFY(w->window()->isVisible());
        QCOMPARE(w->configuration().titleBarHeight, 0);
        // The account's own profile, named by a digest, below the web views' folder.
        QCOMPARE(
            QFileInfo(w->configuration().userDataFolder).absolutePath(), clientDir.filePath(QStringLiteral("webview")));
        QVERIFY(QFileInfo(w->configuration().userDataFolder).fileName().startsWith(QLatin1String("account-")));

        // The stand-in's page asks for both in its very first script line.
        const QString context
            = evaluate(w, QStringLiteral("document.getElementById('context').textContent")).toString();
        const QJsonObject json = QJsonDocument::fromJson(context.toUtf8()).object();
        QCOMPARE(json.value("platform").toString(), QStringLiteral("Desktop"));
        QCOMPARE(json.value("appearance").toString(), QStringLiteral("dark"));
        QCOMPARE(json.value("conversation_id").toString(), QStringLiteral("conversationId"));
        // The default of true makes a missing key fail as well as a true one.
        QCOMPARE(json.value("immersive").toBool(true), false);
        QCOMPARE(json.value("app_version").toString(), QStringLiteral("1.0.0"));
        // Exactly five keys, so no extra field slips into the context.
        QCOMPARE(json.keys().size(), 5);
        // QJsonObject sorts its keys, so the order in which the page received them can only be
        // checked on the raw text.
        QVERIFY(context.startsWith(QStringLiteral("{\"platform\":\"Desktop\",\"conversation_id\"")));
        QCOMPARE(evaluate(w, QStringLiteral("document.getElementById('prompt').textContent")).toString(),
            QStringLiteral("initial prompt"));
        w->close();
    }

    void promptsAreAnsweredWithoutADialog_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("answer");
        QTest::newRow("test") << "test"
                              << "Hello World!";
        QTest::newRow("init") << "init"
                              << "initial prompt";
        QTest::newRow("other") << "something else"
                               << "";
        QTest::newRow("default text is not used") << "x', 'fallback"
                                                  << "";
    }
    void promptsAreAnsweredWithoutADialog()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, answer);
        // Static, so every data row reuses one window, opened on the first row and kept for the
        // rest of the run.
        static WebViewWindow *w = nullptr;
        if (!w)
            w = openBook(QStringLiteral("/books/2"));
        QVERIFY(w);
        // The prompt text sits inside single quotes. The last row therefore calls prompt('x',
        // 'fallback'), and its empty answer shows the default text is not returned.
        const QVariant reply = evaluate(w, QStringLiteral("prompt('%1')").arg(prompt));
        QCOMPARE(reply.toString(), answer);
    }

    void messagesUserAgentAndEveryTapOpensAWindow()
    {
        WebViewWindow *first = openBook(QStringLiteral("/books/3"));
        WebViewWindow *second = openBook(QStringLiteral("/books/3"));
        // The same address opened twice gives two distinct windows.
        QVERIFY(first && second && first != second);
        QVERIFY(first->window()->isVisible() && second->window()->isVisible());

        const QString agent = evaluate(first, QStringLiteral("navigator.userAgent")).toString();
        QVERIFY2(agent.endsWith(QStringLiteral(" RUVO")), qPrintable(agent));

        {
            // The logged line must match this text character for character.
            const QString said = QStringLiteral("on javaScipt message: test hello from the page");
            LogCapture log;
            // The expected debug line is registered with QtTest. The log capture is then polled
            // for up to 10 s, since the page's message arrives asynchronously.
            QTest::ignoreMessage(QtDebugMsg, qPrintable(said));
            evaluate(first, QStringLiteral("window.webkit.messageHandlers.test.postMessage('hello from the page'); 1"));
            QTRY_VERIFY_WITH_TIMEOUT(log.messages().contains(said), 10000);
        }

        QSignalSpy closed(first, &WebViewWindow::closed);
        first->close();
        // closed is checked right after close() with no wait.
        QCOMPARE(closed.size(), 1);
        // Closing one book window leaves the other open.
        QVERIFY(second->window()->isVisible());
        second->close();
    }

    // A book whose address is not on the web opens no window and says why.
    void bookOffTheWebOpensNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("folder") << "file:///root/";
        QTest::newRow("data") << "data:text/html,<script>alert(1)</script>";
        QTest::newRow("custom scheme") << "ruvo-x://evil/arg";
        QTest::newRow("http elsewhere") << "http://books.example/b/1";
    }
    void bookOffTheWebOpensNothing()
    {
        QFETCH(QString, address);
        // The launcher is the QML singleton registered as BookLauncher in module Ruvo 1.0.
        auto *launcher = engine->singletonInstance<BookLauncher *>(qmlTypeId("Ruvo", 1, 0, "BookLauncher"));
        QVERIFY(launcher);
        // A refused book must leave the number of top-level windows unchanged.
        const int windowsBefore = int(QGuiApplication::topLevelWindows().size());
        LogCapture log;
        launcher->openBook({{QStringLiteral("url"), address}}, nullptr);
        const QString written = log.text();
        // The log must hold the user-facing notice that the book could not be opened.
        QVERIFY2(written.contains(QStringLiteral("تعذر فتح الكتاب")), qPrintable(written));
        QCOMPARE(int(QGuiApplication::topLevelWindows().size()), windowsBefore);
    }

    void noDataFolderNoWindow()
    {
        AppConfig config = AppConfig::current();
        const AppConfig saved = config;
        config.webDir.clear();
        AppConfig::setCurrent(config);
        QVERIFY(!WebViewFactory::launch(engine.get(), nullptr, standin.serviceUrl("/books/1").toString()));
        AppConfig::setCurrent(saved);
    }
};

int main(int argc, char **argv)
{
    // QtWebEngineQuick::initialize must run before the QGuiApplication is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestBookWindow test;
    // qExec runs the private slots in declaration order, with initTestCase first and
    // cleanupTestCase last. Each data function's rows run one after another.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_book_window.moc"
