// A book read once opens again without the service when the service speaks
// TLS with the certificate the settings name (the demo service's own, as
// scripts/run.sh starts it): the engine keeps nothing of a page it loaded
// through a certificate override, so that certificate must be believed as an
// authority's would be.
#include "standin_process.h"
#include "test_support.h"
#include "web_view_script.h"

#include "app/qml_engine.h"
#include "services/http/server_trust.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

class TestBookOfflineTls : public QObject
{
    Q_OBJECT

    StandinProcess standin {QString(), {QStringLiteral("--https")}};
    QTemporaryDir clientDir;
    std::unique_ptr<QQmlEngine> engine;

    // The book's page in a new book window, once loaded: its title, or why not.
    QString readBook(const QUrl &url, bool *errorShown)
    {
        WebViewWindow *w = WebViewFactory::createConfigured(engine.get(), nullptr);
        if (!w)
            return QStringLiteral("<no window>");
        QSignalSpy loaded(w, &WebViewWindow::loadFinished);
        w->launch(url.toString());
        const bool done = loaded.wait(20000);
        const QString title = done ? evaluate(w, QStringLiteral("document.title")).toString() : QString();
        QQuickItem *error = w->window()->findChild<QQuickItem *>(QStringLiteral("pageError"));
        *errorShown = error && error->isVisible();
        QSignalSpy closed(w, &WebViewWindow::closed);
        w->close();
        if (closed.isEmpty())
            closed.wait(5000);
        return title;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        const AppConfig config = standin.clientConfig(clientDir.path());
        QVERIFY(!config.trustedCertificate.isNull());
        AppConfig::setCurrent(config);
        // As the client's start does, before the first web window.
        ServerTrust::setExtraCertificate(config.trustedCertificate);
        WebViewFactory::trustCertificate(config.trustedCertificate);
        engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*engine);
    }

    void cleanupTestCase() { engine.reset(); }

    void bookReadOnceOpensWithoutTheService()
    {
        const QUrl book = standin.serviceUrl(QStringLiteral("/books/1"));
        QCOMPARE(book.scheme(), QStringLiteral("https"));
        bool errorShown = false;
        const QString title = readBook(book, &errorShown);
        QVERIFY(!errorShown);
        QVERIFY2(!title.isEmpty() && title != QLatin1String("<no answer>"), qPrintable(title));
        const int served = standin.requestCount(QStringLiteral("/books/1"));
        QVERIFY(served >= 1);

        standin.stop();
        QCOMPARE(readBook(book, &errorShown), title);
        QVERIFY(!errorShown);
    }
};

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestBookOfflineTls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_book_offline_tls.moc"
