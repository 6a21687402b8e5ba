// The book window as a reader keeps it, against the stand-in's book pages: the
// page's zoom by keys and Ctrl+wheel, kept per book across runs; the window's
// size and place, kept and brought back on screen; full screen.
#include "standin_process.h"
#include "test_support.h"

#include "app/qml_engine.h"
#include "core/window_geometry.h"
#include "webview/page_zoom.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "web_view_script.h"

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

template<typename T = QQuickItem> T *part(WebViewWindow *w, const char *name)
{
    return w->window()->findChild<T *>(QLatin1String(name));
}

// The zoom the page itself lays out at.
double pageZoom(WebViewWindow *w)
{
    return evaluate(w, QStringLiteral("window.devicePixelRatio")).toDouble();
}

bool near(double a, double b)
{
    return qAbs(a - b) < 0.01;
}

void ctrlWheel(QWindow *window, int angle)
{
    const QPointF at(100, 100);
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::ControlModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
}

} // namespace

class TestBookWindowComfort : public QObject
{
    Q_OBJECT

    StandinProcess standin;
    QTemporaryDir clientDir;
    std::unique_ptr<QQmlEngine> engine;

    QString book(int id) const { return standin.serviceUrl(QStringLiteral("/books/%1").arg(id)).toString(); }

    // A book window, its page loaded and the window taking keys.
    WebViewWindow *openBook(int id)
    {
        WebViewWindow *w = WebViewFactory::launch(engine.get(), nullptr, book(id));
        if (!w)
            return nullptr;
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        if (!loaded.wait(20000) || !loaded.constLast().constFirst().toBool())
            return nullptr;
        if (!QTest::qWaitForWindowActive(w->window())
            || !QTest::qWaitFor([&] { return w->window()->activeFocusItem(); }))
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
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        AppConfig::setCurrent(standin.clientConfig(clientDir.path()));
        engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*engine);
    }

    void cleanupTestCase() { engine.reset(); }

    // Each key or wheel turn takes the page a step, as a browser does, and says the new zoom.
    void keysAndWheelZoomThePage_data()
    {
        QTest::addColumn<int>("stepsBefore");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("wheel"); // Ctrl+wheel turns instead of a key
        QTest::addColumn<double>("zoom");
        const int ctrl = Qt::ControlModifier;
        const int keypad = Qt::ControlModifier | Qt::KeypadModifier;
        QTest::newRow("Ctrl+plus") << 0 << int(Qt::Key_Plus) << ctrl << QList<int>() << 1.1;
        QTest::newRow("Ctrl+= (plus without Shift)") << 0 << int(Qt::Key_Equal) << ctrl << QList<int>() << 1.1;
        QTest::newRow("keypad plus") << 0 << int(Qt::Key_Plus) << keypad << QList<int>() << 1.1;
        QTest::newRow("Ctrl+minus") << 0 << int(Qt::Key_Minus) << ctrl << QList<int>() << 0.9;
        QTest::newRow("keypad minus") << 0 << int(Qt::Key_Minus) << keypad << QList<int>() << 0.9;
        QTest::newRow("from 125 %, a step in") << 2 << int(Qt::Key_Equal) << ctrl << QList<int>() << 1.5;
        QTest::newRow("from 50 %, no further out") << -7 << int(Qt::Key_Minus) << ctrl << QList<int>() << 0.5;
        QTest::newRow("from 300 %, no further in") << 12 << int(Qt::Key_Equal) << ctrl << QList<int>() << 3.0;
        QTest::newRow("Ctrl+0: back to 100 %") << 3 << int(Qt::Key_0) << ctrl << QList<int>() << 1.0;
        QTest::newRow("Ctrl+wheel up") << 0 << 0 << 0 << QList<int> {120} << 1.1;
        QTest::newRow("Ctrl+wheel down, from 150 %") << 3 << 0 << 0 << QList<int> {-120} << 1.25;
        QTest::newRow("a touchpad's small turns make a notch") << 0 << 0 << 0 << QList<int> {40, 40, 40} << 1.1;
    }
    void keysAndWheelZoomThePage()
    {
        QFETCH(int, stepsBefore);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, wheel);
        QFETCH(double, zoom);
        static WebViewWindow *w = nullptr;
        if (!w)
            w = openBook(3);
        QVERIFY(w);
        w->zoomBy(0);
        w->zoomBy(stepsBefore);
        if (key)
            QTest::keyClick(w->window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        for (int angle : std::as_const(wheel))
            ctrlWheel(w->window(), angle);
        QCOMPARE(w->zoom(), zoom);
        QCOMPARE(part(w, "webView")->property("zoomFactor").toDouble(), zoom);
        QTRY_VERIFY2(near(pageZoom(w), zoom), qPrintable(QString::number(pageZoom(w))));
        QVERIFY(part(w, "zoomNotice")->isVisible());
        QCOMPARE(part(w, "zoomText")->property("text").toString(), QStringLiteral("%1 %").arg(qRound(zoom * 100)));
    }

    // A book opens at the zoom it was left at, in a new window as after a new
    // start, also on its other pages; another book at 100 %. The file names
    // no book.
    void zoomIsKeptPerBook()
    {
        WebViewWindow *w = openBook(4);
        QVERIFY(w);
        QTest::keyClick(w->window(), Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(w->window(), Qt::Key_Equal, Qt::ControlModifier);
        QTRY_VERIFY(near(pageZoom(w), 1.25));
        // A page further in the book keeps it.
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        evaluate(w, QStringLiteral("location.href = '%1'; true").arg(book(5)));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(evaluate(w, QStringLiteral("location.href")).toString(), book(5));
        QTRY_VERIFY2(near(pageZoom(w), 1.25), qPrintable(QString::number(pageZoom(w))));
        QVERIFY(closeAndWait(w));

        QFile file(PageZoom::file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY2(!stored.contains("books") && !stored.contains("127.0.0.1"), stored.constData());

        w = openBook(4);
        QVERIFY(w);
        QCOMPARE(w->zoom(), 1.25);
        QVERIFY(near(pageZoom(w), 1.25));
        QVERIFY(!part(w, "zoomNotice")->isVisible()); // said only when the reader changes it
        WebViewWindow *other = openBook(6);
        QVERIFY(other);
        QCOMPARE(other->zoom(), 1.0);
        QVERIFY(near(pageZoom(other), 1.0));
        QVERIFY(closeAndWait(other));

        // Back at 100 %, the book is no longer listed. (What a window manager
        // does when a window closes: the one below becomes active.)
        w->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        const auto listed = [] { return QSettings(PageZoom::file(), QSettings::IniFormat).allKeys().size(); };
        const qsizetype before = listed();
        QTest::keyClick(w->window(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w->zoom(), 1.0);
        QVERIFY(closeAndWait(w));
        QCOMPARE(PageZoom::remembered(book(4)), 1.0);
        QCOMPARE(listed(), before - 1);
    }

    // The first book window takes the size it is made with; the next comes
    // back where the last was left, a window opened over it steps aside, and a
    // place no longer on any screen is brought back inside one.
    void sizeAndPlaceAreKept()
    {
        QSettings(WindowGeometry::file(), QSettings::IniFormat).remove(QStringLiteral("bookWindow"));
        WebViewWindow *w = openBook(1);
        QVERIFY(w);
        QCOMPARE(w->window()->size(), QSize(1280, 720));
        // Moved and closed at once: the last place is kept.
        const QRect place(60, 40, 700, 500);
        QSignalSpy moved(w->window(), &QWindow::yChanged);
        w->window()->setGeometry(place);
        QVERIFY(moved.count() > 0 || moved.wait(5000));
        QVERIFY(closeAndWait(w));

        w = openBook(1);
        QVERIFY(w);
        QCOMPARE(w->window()->geometry(), place);
        WebViewWindow *second = openBook(2);
        QVERIFY(second);
        QCOMPARE(second->window()->size(), place.size());
        QVERIFY(second->window()->position() != place.topLeft());
        const QRect screen = w->window()->screen()->availableGeometry();
        QVERIFY(screen.contains(second->window()->geometry()));
        QVERIFY(closeAndWait(second));
        QVERIFY(closeAndWait(w));

        QSettings(WindowGeometry::file(), QSettings::IniFormat)
            .setValue(QStringLiteral("bookWindow/geometry"), QRect(3000, 2000, 2400, 1600));
        w = openBook(1);
        QVERIFY(w);
        QVERIFY2(screen.contains(w->window()->geometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(w->window()->x())
                           .arg(w->window()->y())
                           .arg(w->window()->width())
                           .arg(w->window()->height())));
        QVERIFY(closeAndWait(w));
    }

    // F11 puts the book in full screen and back; Escape, when the page does
    // not use it, leaves full screen before it closes the window.
    void fullScreenAndEscape()
    {
        WebViewWindow *w = openBook(2);
        QVERIFY(w);
        QSignalSpy closed(w, &WebViewWindow::closed);
        QTest::keyClick(w->window(), Qt::Key_F11);
        QTRY_COMPARE(w->window()->visibility(), QWindow::FullScreen);
        QTest::keyClick(w->window(), Qt::Key_F11);
        QTRY_COMPARE(w->window()->visibility(), QWindow::Windowed);

        QTest::keyClick(w->window(), Qt::Key_F11);
        QTRY_COMPARE(w->window()->visibility(), QWindow::FullScreen);
        // Escape goes to the page first (its renderer answers whether it used
        // the key), so this waits as long as a loaded machine may take.
        QTest::keyClick(w->window(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(w->window()->visibility(), QWindow::Windowed, 20000);
        QCOMPARE(closed.count(), 0);
        QTest::keyClick(w->window(), Qt::Key_Escape);
        QVERIFY(closed.count() == 1 || closed.wait(10000));
    }
};

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestBookWindowComfort test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_book_window_comfort.moc"
