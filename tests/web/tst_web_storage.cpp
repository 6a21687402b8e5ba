// What a book page keeps in its local storage lasts from one run of the
// client to the next, and a payment's "clear all" removes it, whether a
// window had the page open then or not. Each run is a process of its own.
#include "loopback_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestWebStorage : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    LoopbackServer server;

    QString run(const QStringList &action)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(RUVO_WEB_STORAGE_CHILD),
            QStringList {folder.filePath("web"), server.url("/book").toString()} + action);
        if (!child.waitForStarted(20000))
            return QStringLiteral("<did not start>");
        // The server answers from this loop while the child runs.
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 90000))
            return QStringLiteral("<still running>");
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return QStringLiteral("<exit %1>").arg(child.exitCode());
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        server.route("/book", LoopbackServer::Reply(200, "<!doctype html><title>book</title>", "text/html"));
    }

    void storageOutlivesTheRunUntilClearAll_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("page open while clearing") << "clear-open";
        QTest::newRow("no window while clearing") << "clear-closed";
    }

    void storageOutlivesTheRunUntilClearAll()
    {
        QFETCH(QString, clear);
        QCOMPARE(run({"set", "page-data"}), QStringLiteral("page-data"));
        QCOMPARE(run({"get"}), QStringLiteral("page-data"));
        const QString cleared = run({clear});
        QVERIFY2(!cleared.startsWith(QLatin1String("<exit")) && !cleared.startsWith(QLatin1String("<still")),
            qPrintable(cleared));
        QCOMPARE(run({"get"}), QStringLiteral("<none>"));
    }
};

QTEST_GUILESS_MAIN(TestWebStorage)
#include "tst_web_storage.moc"
