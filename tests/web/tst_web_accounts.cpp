// Two accounts on one computer, in one run and after a restart: what one
// account's book pages stored (local storage, IndexedDB, a cookie) is never
// readable by the next account's pages, and it is gone from disk by the next
// start at the latest.
#include "client_window.h"
#include "standin_process.h"
#include "web_view_script.h"

#include "actions/account_actions.h"
#include "services/session/local_storage.h"
#include "webview/web_view_factory.h"
#include "webview/web_view_window.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// What a book page can read of what pages of its site stored: "storage|cookie|databases".
const QString kRead = QStringLiteral(
    "new Promise(done => (indexedDB.databases ? indexedDB.databases() : Promise.resolve([])).then(dbs => done("
    "(localStorage.getItem('kept') || '') + '|' + document.cookie + '|' + dbs.map(d => d.name).join(','))))");

// The book page in a book window, loaded; nullptr when it did not load.
WebViewWindow *openBook(ClientWindow &client, const QUrl &book)
{
    WebViewWindow *w = WebViewFactory::launch(client.engine.get(), client.window, book.toString());
    if (!w)
        return nullptr;
    QSignalSpy loaded(w, &WebViewWindow::loadFinished);
    return loaded.wait(20000) && loaded.constLast().constFirst().toBool() ? w : nullptr;
}

// Runs a script whose value is a promise and waits for what it settles to.
QString awaited(WebViewWindow *w, const QString &promise)
{
    evaluate(
        w, QStringLiteral("window.__read = undefined; (%1).then(v => window.__read = String(v)); true").arg(promise));
    QString value;
    QTest::qWaitFor(
        [&] {
            const QVariant v = evaluate(w, QStringLiteral("window.__read === undefined ? null : window.__read"));
            value = v.isNull() ? QString() : v.toString();
            return !v.isNull();
        },
        10000);
    return value;
}

bool closeAndWait(WebViewWindow *w)
{
    QSignalSpy closed(w, &WebViewWindow::closed);
    w->close();
    return closed.count() == 1 || closed.wait(5000);
}

} // namespace

class TestWebAccounts : public QObject
{
    Q_OBJECT

private slots:
    void oneAccountsPageDataNeverReachesTheNext_data()
    {
        QTest::addColumn<bool>("openAtSignOut");
        QTest::newRow("book closed before sign-out") << false;
        QTest::newRow("book open at sign-out") << true;
    }

    void oneAccountsPageDataNeverReachesTheNext()
    {
        QFETCH(bool, openAtSignOut);
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        QTemporaryDir dir;
        QVERIFY(standin.writeSignedInSession(dir.path(), QStringLiteral("active@example.com")));
        const QUrl book = standin.serviceUrl(QStringLiteral("/books/1"));
        QString first;
        {
            ClientWindow client(standin.clientConfig(dir.path()));
            QVERIFY(client.waitForScreen("HomeScreen", 15000));
            first = LocalStorage::currentAccount();
            QVERIFY(!first.isEmpty());
            WebViewWindow *w = openBook(client, book);
            QVERIFY(w);
            QCOMPARE(awaited(w,
                         QStringLiteral("new Promise(done => { localStorage.setItem('kept', 'A');"
                                        " document.cookie = 'a=1; max-age=3600';"
                                        " const open = indexedDB.open('a-db'); open.onsuccess = () => done('ok'); })")),
                QStringLiteral("ok"));
            QCOMPARE(awaited(w, kRead), QStringLiteral("A|a=1|a-db"));

            // Signed out; another account signs in in the same run.
            if (!openAtSignOut)
                QVERIFY(closeAndWait(w));
            AccountActions::logOut();
            QVERIFY(client.waitForScreen("EmailSignInScreen"));
            QTRY_VERIFY(client.engine->findChildren<WebViewWindow *>().isEmpty());
            client.type("emailField", QStringLiteral("inactive@example.com"));
            client.clickButton("signInButton");
            QVERIFY(client.waitForScreen("EmailCodeScreen"));
            client.click(client.item("codeField"));
            client.typeText(standin.mailedCode(QStringLiteral("inactive@example.com")));
            QVERIFY(client.waitForScreen("PlansScreen", 15000));
            QVERIFY(LocalStorage::currentAccount() != first);

            WebViewWindow *other = openBook(client, book);
            QVERIFY(other);
            QCOMPARE(awaited(other, kRead), QStringLiteral("||"));
            QVERIFY(closeAndWait(other));
        }
        // After a restart: still nothing of the first account, and its folder is gone.
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(client.waitForScreen("PlansScreen", 15000));
        QVERIFY(!QFileInfo::exists(WebViewFactory::profileFolderFor(first)));
        QVERIFY(!QFileInfo::exists(WebViewFactory::cacheFolderFor(first)));
        WebViewWindow *w = openBook(client, book);
        QVERIFY(w);
        QCOMPARE(awaited(w, kRead), QStringLiteral("||"));
        QVERIFY(closeAndWait(w));
    }
};

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestWebAccounts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_accounts.moc"
