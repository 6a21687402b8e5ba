// What a user's road leaves in the logs: with the default rules and with every
// debug category on, nothing about the person and no secret reaches stdout,
// stderr or the log file.
#include "client_window.h"
#include "logging/log_file.h"
#include "standin_process.h"
#include "web_view_script.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <unistd.h>

// Makes the statically linked RuvoPlugin's QML module available to the client window built in this
// test.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Sends file descriptors 1 and 2 to a file while it lives.
class StreamsToFile
{
public:
    // The C stdio buffers are flushed first, so output written before this point does not land in
    // the file. If the file cannot be opened, the streams stay where they were and both saved
    // descriptors stay -1.
    explicit StreamsToFile(const QString &path)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        m_out = dup(1);
        m_err = dup(2);
        dup2(m_file.handle(), 1);
        dup2(m_file.handle(), 2);
    }
    // Flushes again before restoring, so buffered output still goes to the file. Only descriptors
    // that were saved are put back, and m_file closes after this body runs.
    ~StreamsToFile()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        if (m_out >= 0)
            dup2(m_out, 1), close(m_out);
        if (m_err >= 0)
            dup2(m_err, 2), close(m_err);
    }

private:
    QFile m_file;
    int m_out = -1;
    int m_err = -1;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestQuietLogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;
    // Holds one log file per data row, named by its tag, and streams.txt, which each row
    // overwrites.
    QTemporaryDir logs;

    static void press(ClientWindow &client, Qt::Key key) { QTest::keyClick(client.window, key); }

    // The first visible top-level window other than the client's main one, or null once the book
    // window has closed.
    static QQuickWindow *bookWindow(const ClientWindow &client)
    {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (w != client.window && w->isVisible())
                return qobject_cast<QQuickWindow *>(w);
        }
        return nullptr;
    }

    // Sign-in with the mailed code, a class, a semester, a book opened and
    // closed, sign-out. Adds to secrets what must never be logged.
    void walkTheRoad(const QString &dataDir, QStringList &secrets)
    {
        ClientWindow client(standin->clientConfig(dataDir));
        QVERIFY2(client.waitForScreen("EmailSignInScreen", 8000), "no sign-in screen");
        client.type("emailField", QStringLiteral("active@example.com"));
        client.clickButton("signInButton");
        QVERIFY2(client.waitForScreen("EmailCodeScreen", 10000), "no code screen");
        const QString code = standin->mailedCode(QStringLiteral("active@example.com"));
        // Waits for the loading notice to go before typing, so the code goes into the field and is
        // not lost to the busy screen.
        QTRY_VERIFY_WITH_TIMEOUT(!client.notices().loadingVisible(), 10000);
        client.type("codeField", code);
        QVERIFY2(client.waitForScreen("HomeScreen", 15000), "no home screen");
        // A missing token adds the text "<no token>" in its place, which is then searched for like
        // any secret.
        secrets << code << client.store().getString(SessionStore::tokenKey).value_or(QStringLiteral("<no token>"));
        const QJsonObject user
            = QJsonDocument::fromJson(client.store().getString(SessionStore::userDataKey).value_or(QString()).toUtf8())
                  .object();
        // Only these fields of the stored user are taken, and only values of four characters or
        // more.
        for (const char *field : {"email", "name", "username", "mobile", "phone"}) {
            const QString value = user.value(QLatin1String(field)).toString();
            if (value.size() >= 4)
                secrets << value;
        }

        QTRY_VERIFY_WITH_TIMEOUT(client.item("classCard"), 10000);
        client.click(client.item("classCard"));
        QVERIFY2(client.waitForScreen("SemesterScreen"), "no semester screen");
        QTRY_VERIFY_WITH_TIMEOUT(client.item("semesterCard0"), 10000);
        client.click(client.item("semesterCard0"));
        QVERIFY2(client.waitForScreen("ClassBooksScreen"), "no books screen");
        QTRY_VERIFY_WITH_TIMEOUT(client.item("bookCard"), 10000);
        client.click(client.item("bookCard"));
        QTRY_VERIFY_WITH_TIMEOUT(bookWindow(client), 20000);
        // The book's page (not the blank one the window starts on) has loaded,
        // run its scripts and logged whatever it logs.
        auto *host = qobject_cast<WebViewWindow *>(bookWindow(client)->property("host").value<QObject *>());
        QVERIFY(host);
        QTRY_VERIFY_WITH_TIMEOUT(pageLoaded(host), 20000);
        // Ctrl+W closes the book window; the wait below confirms it is gone before the main window
        // is used again.
        QTest::keyClick(bookWindow(client), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!bookWindow(client), 10000);
        // What a window manager does when a window closes (offscreen has none).
        client.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(client.window));

        // The first Escape goes back to the semester screen and the second to home. Only the
        // second wait is checked.
        press(client, Qt::Key_Escape);
        client.waitForScreen("SemesterScreen");
        press(client, Qt::Key_Escape);
        QVERIFY2(client.waitForScreen("HomeScreen"), "no way back home");
        QQuickItem *home = client.topScreen();
        // The drawer opens the logout dialog. Tab and then Return must come in that order, because
        // Return alone is not taken as confirming sign-out.
        client.clickButton("menuButton");
        QTRY_VERIFY_WITH_TIMEOUT(client.item("drawerItem5"), 5000);
        client.click(client.item("drawerItem5"));
        QObject *dialog = home->findChild<QObject *>(QStringLiteral("logoutDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->property("opened").toBool(), 5000);
        QTest::keyClick(client.window, Qt::Key_Tab);
        QTest::keyClick(client.window, Qt::Key_Return);
        QVERIFY2(client.waitForScreen("EmailSignInScreen", 10000), "not signed out");
    }

private slots:
    void initTestCase()
    {
        // Started once, and shared by both data rows.
        standin = std::make_unique<StandinProcess>();
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    void nothingPersonalOrSecretIsLogged_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::newRow("default rules") << QString();
        QTest::newRow("every ruvo category on") << QStringLiteral("ruvo.*.debug=true\nruvo.*.info=true");
    }
    void nothingPersonalOrSecretIsLogged()
    {
        QFETCH(QString, rules);
        // Quiet defaults are reset on each row, so the rules of the row before do not carry over.
        LogFile::setQuietDefaults();
        if (!rules.isEmpty())
            QLoggingCategory::setFilterRules(rules);
        LogFile::install(logs.filePath(QString::fromLatin1(QTest::currentDataTag())));
        QTemporaryDir data;
        const QString streams = logs.filePath(QStringLiteral("streams.txt"));
        QStringList secrets;
        {
            StreamsToFile capture(streams);
            walkTheRoad(data.path(), secrets);
        }
        QLoggingCategory::setFilterRules(QString());
        if (QTest::currentTestFailed()) {
            // Runs after the capture has ended, so the last 4000 bytes written while walking reach
            // the real stderr.
            qWarning().noquote() << "written while walking:\n" << readAll(streams).right(4000);
            return;
        }
        // At least the code, the token and two user fields were found; with fewer, a clean log
        // would prove little.
        QVERIFY2(secrets.size() >= 4, "the road found too little to look for");
        secrets << QStringLiteral("active@example.com") << standin->setting(QStringLiteral("RUVO_LEGACY_KEY"))
                << standin->setting(QStringLiteral("RUVO_BOOKS_TOKEN"));

        const QByteArray written = readAll(streams) + readAll(LogFile::path());
        // With the ruvo categories on, the request log must show up, which shows the search below
        // ran over a real log.
        if (!rules.isEmpty())
            QVERIFY2(written.contains("ruvo.http"), "the request log was not on"); // the check saw a real log
        for (const QString &secret : std::as_const(secrets))
            QVERIFY2(!written.contains(secret.toUtf8()), qPrintable(secret.left(3) + "... was logged"));
    }
};

QTEST_MAIN(TestQuietLogs)
#include "tst_quiet_logs.moc"
