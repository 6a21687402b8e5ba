// The program as a user starts it: its command line, and one client per data
// folder (a second start hands over to the first; a crashed one's lock is taken over).
#include "settings/command_line.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one finished run of the client. exitCode stays -1 when the run timed out or did not
// end normally, and out and err then stay empty only in the timeout case.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Copies the caller's environment and forces the offscreen platform, so the client runs without a
// display. RUVO_DATA_DIR points the client at the test's own folder. Rules go into
// QT_LOGGING_RULES only when given; with none, any inherited value stays as it was.
QProcessEnvironment clientEnvironment(const QString &dataDir, const QString &rules = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RUVO_DATA_DIR"), dataDir);
    if (!rules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    return env;
}

// Runs the built client with the given arguments and blocks until it ends. Both streams are read
// only after it has finished, so everything it wrote is in the result.
Run runClient(const QStringList &arguments, const QString &dataDir, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment(dataDir));
    process.start(QStringLiteral(RUVO_CLIENT_EXE), arguments);
    Run run;
    // On timeout the process is killed and waited for, so it has ended before QProcess goes out of
    // scope. The returned Run keeps -1 and no output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash gives -1, the same as a timeout, so a test that expects 0 or 2 fails either way. The
    // output read below is still kept for the failure message.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Waits until the running client's output holds the text.
bool waitForOutput(QProcess &process, QByteArray &seen, const QByteArray &text, int timeoutMs = 60000)
{
    // seen is kept by the caller and only grows, so a later wait on the same process also finds
    // text that arrived earlier. Both streams go into it, because the client's log lines may be on
    // either one.
    QElapsedTimer timer;
    timer.start();
    process.waitForStarted();
    // Stops on the first of three things: the text is found, the time is up, or the process is no
    // longer running. Each pass waits at most 200 ms for new output.
    while (!seen.contains(text) && timer.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        seen += process.readAllStandardError() + process.readAllStandardOutput();
    }
    // Checked again after the loop, so text that came in the last read still counts.
    return seen.contains(text);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    // action is stored as an int and config holds the expected configFile, which is empty when no
    // file is named.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("config");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList {"ruvo"} << int(A::Run) << QString();
        QTest::newRow("--config FILE") << QStringList {"ruvo", "--config", "/x/my.ini"} << int(A::Run) << "/x/my.ini";
        QTest::newRow("--config=FILE") << QStringList {"ruvo", "--config=/x/my.ini"} << int(A::Run) << "/x/my.ini";
        QTest::newRow("--help") << QStringList {"ruvo", "--help"} << int(A::ShowHelp) << QString();
        QTest::newRow("-h") << QStringList {"ruvo", "-h"} << int(A::ShowHelp) << QString();
        QTest::newRow("--version") << QStringList {"ruvo", "--version"} << int(A::ShowVersion) << QString();
        // Options the toolkit itself understands are let through to a normal run rather than
        // refused.
        QTest::newRow("Qt's own options") << QStringList {"ruvo", "-platform", "offscreen", "-reverse", "--style",
            "Basic"} << int(A::Run) << QString();
        // Anything after --webEngineArgs is passed on without being checked, even if it looks like
        // an unknown option.
        QTest::newRow("Chromium's switches after --webEngineArgs")
            << QStringList {"ruvo", "--webEngineArgs", "--remote-debugging-port=9000"} << int(A::Run) << QString();
        QTest::newRow("unknown option") << QStringList {"ruvo", "--fullscreen"} << int(A::Refuse) << QString();
        QTest::newRow("--config without a file") << QStringList {"ruvo", "--config"} << int(A::Refuse) << QString();
        QTest::newRow("a stray argument") << QStringList {"ruvo", "book.ini"} << int(A::Refuse) << QString();
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, config);
        const CommandLine line = CommandLine::parse(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.configFile, config);
        // Every refusal exits with 2; a run, help and version all exit with 0.
        QCOMPARE(line.exitCode(), action == int(CommandLine::Action::Refuse) ? 2 : 0);
    }

    void versionHelpAndRefusalFromTheProgram()
    {
        QTemporaryDir data;
        const Run version = runClient({QStringLiteral("--version")}, data.path());
        QCOMPARE(version.exitCode, 0);
        // RUVO_VERSION is a string macro, joined at compile time into the one line the client must
        // print.
        QCOMPARE(version.out, QByteArray("RUVO " RUVO_VERSION "\n"));
        QCOMPARE(version.err, QByteArray()); // nothing of the toolkit's start-up before it
        const Run help = runClient({QStringLiteral("--help")}, data.path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--config <file>"));
        QCOMPARE(help.err, QByteArray());
        const Run unknown = runClient({QStringLiteral("--bogus")}, data.path());
        QCOMPARE(unknown.exitCode, 2);
        QVERIFY(unknown.err.contains("Unknown option 'bogus'"));
        QVERIFY(unknown.out.isEmpty());
        // None of them touched the data folder or opened a window.
        QVERIFY(QDir(data.path()).isEmpty());
    }

    void aSecondStartBringsTheFirstForward()
    {
        QTemporaryDir data;
        QProcess first;
        first.setProcessEnvironment(
            clientEnvironment(data.path(), QStringLiteral("ruvo.app.info=true\nruvo.nav.info=true")));
        first.start(QStringLiteral(RUVO_CLIENT_EXE), {});
        QByteArray seen;
        // Waiting for the sign-in screen makes sure the first client holds the lock before the
        // second one starts.
        QVERIFY2(waitForOutput(first, seen, "EmailSignInScreen"), seen.constData());

        const Run second = runClient({}, data.path());
        QCOMPARE(second.exitCode, 0);
        // The same seen buffer is passed again, so only the handover note is new here.
        QVERIFY2(waitForOutput(first, seen, "asked this client to come forward", 10000), seen.constData());
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        first.waitForFinished(10000);
    }

    void aCrashedClientsLockIsTakenOver()
    {
        QTemporaryDir data;
        // A lock written by a process that is gone, as a crash leaves it.
        QProcess gone;
        // The pid of a program that exits at once belongs to no running process, as a crashed
        // client's pid would.
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile lock(QDir(data.path()).filePath(QStringLiteral("ruvo.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Written here as three lines: the pid, the program name and the host name.
        lock.write(QByteArray::number(pid) + "\nruvo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        QProcess client;
        client.setProcessEnvironment(clientEnvironment(data.path(), QStringLiteral("ruvo.nav.info=true")));
        client.start(QStringLiteral(RUVO_CLIENT_EXE), {});
        QByteArray seen;
        // Reaching the sign-in screen shows the client took the stale lock over instead of handing
        // over to a client that does not exist.
        QVERIFY2(waitForOutput(client, seen, "EmailSignInScreen"), seen.constData());
        client.terminate();
        client.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
