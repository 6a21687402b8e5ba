// The session store against real files.
#include "services/session/session_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

std::unique_ptr<SessionStore> openStore(const QString &folder)
{
    auto store = std::make_unique<SessionStore>(SessionStore::Options {folder, false});
    QSignalSpy opened(store.get(), &SessionStore::opened);
    store->open();
    if (!opened.wait(5000) || !opened.constFirst().constFirst().toBool())
        return nullptr;
    return store;
}

void waitPersisted(SessionStore &store)
{
    QTRY_COMPARE_WITH_TIMEOUT(store.pendingWrites(), 0, 5000);
}

QJsonObject fileContent(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

class TestSessionStore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        QFile::remove(dir.filePath("session.json"));
    }

    void emptyStoreIsSignedOut()
    {
        auto store = openStore(dir.path());
        QVERIFY(store);
        QVERIFY(!store->getBool(SessionStore::isLoginKey));
        QVERIFY(!store->getString(SessionStore::tokenKey).has_value());
        QVERIFY(!store->isLoggedIn());
    }

    void writeIsReadBackAtOnceAndSurvivesARestart()
    {
        {
            auto store = openStore(dir.path());
            store->setValue(SessionStore::tokenKey, QString()); // an empty token still counts
            store->setValue(SessionStore::userDataKey, QStringLiteral("null"));
            store->setValue(SessionStore::emailKey, QVariant());
            store->setValue(SessionStore::isLoginKey, true);
            QVERIFY(store->isLoggedIn());
            QCOMPARE(store->getString(SessionStore::tokenKey), std::optional<QString>(QString()));
            QVERIFY(store->getBool(SessionStore::isLoginKey));
            waitPersisted(*store);
        }
        auto again = openStore(dir.path());
        QVERIFY(again->isLoggedIn());
        QCOMPARE(again->getString(SessionStore::userDataKey), std::optional<QString>(QStringLiteral("null")));
        QVERIFY(!again->getString(SessionStore::emailKey).has_value());
        QVERIFY(again->getBool(SessionStore::isLoginKey));
    }

    void writesArePersistedInCallOrder()
    {
        auto store = openStore(dir.path());
        QStringList completed;
        for (int i = 0; i < 30; ++i)
            store->setValue(SessionStore::idKey, QString::number(i), [&completed, i](bool ok) {
                if (ok)
                    completed << QString::number(i);
            });
        store->setValue(SessionStore::isLoginKey, false);
        store->signOut(); // without waiting for the write before it
        waitPersisted(*store);
        QCOMPARE(completed.size(), 30);
        QCOMPARE(completed.first(), QStringLiteral("0"));
        QCOMPARE(completed.last(), QStringLiteral("29"));
        QVERIFY(fileContent(store->filePath()).isEmpty()); // the last call's state
    }

    void fileIsPrivateToTheUser()
    {
        auto store = openStore(dir.path());
        store->setValue(SessionStore::emailKey, QStringLiteral("a@example.com"));
        waitPersisted(*store);
        QCOMPARE(QFile::permissions(store->filePath()) & 0x0077 /* group and other bits */, QFileDevice::Permissions());
        QCOMPARE(
            fileContent(store->filePath()).value(SessionStore::emailKey).toString(), QStringLiteral("a@example.com"));
    }

    void unreadableFileIsMovedAsideAndAFreshSessionStarts()
    {
        QFile f(dir.filePath("session.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"/token-key\": \"abc\", broken");
        f.close();
        auto store = openStore(dir.path());
        QVERIFY(store);
        QVERIFY(!store->isLoggedIn());
        QVERIFY(!store->movedAsideFile().isEmpty());
        QFile aside(store->movedAsideFile());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QVERIFY(aside.readAll().contains("broken")); // kept, not deleted
        aside.remove();
    }

    void folderThatCannotBeUsedFailsToOpen()
    {
        QFile blocker(dir.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SessionStore store(SessionStore::Options {blocker.fileName() + "/sub", false});
        QSignalSpy opened(&store, &SessionStore::opened);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("cannot be opened"));
        store.open();
        QVERIFY(opened.wait(2000));
        QCOMPARE(opened.constFirst().constFirst().toBool(), false);
    }

    void killedDuringWritesLeavesAReadableFile()
    {
        // Hundreds of kills at random moments of a write: each time the file
        // holds the state of one call (the old or the new), stays private, and
        // the next start leaves no unfinished write behind.
        constexpr int kills = 200;
        int leftovers = 0;
        for (int round = 0; round < kills; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(STORE_WRITER), {dir.path()});
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(5000)); // it has written a few times
            QTest::qWait(QRandomGenerator::global()->bounded(0, 15)); // on purpose: a random moment of its writes
            writer.kill();
            writer.waitForFinished();
            leftovers += QDir(dir.path()).entryList({"session.json.??????"}, QDir::Files).size();
            QFile f(dir.filePath("session.json"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.permissions()
                    & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
                QFileDevice::Permissions());
            QJsonParseError error {};
            const QJsonObject state = QJsonDocument::fromJson(f.readAll(), &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            // The writer stores call n's user data, then id n: a whole state has
            // the id of its user data or the one before.
            const QString userData = state.value(SessionStore::userDataKey).toString();
            const qsizetype digits = userData.size() - userData.lastIndexOf(QLatin1Char('x')) - 1;
            const int dataN = userData.right(digits).toInt();
            const int id = state.value(SessionStore::idKey).toString().toInt();
            QVERIFY2(dataN == id || dataN == id + 1, qPrintable(QStringLiteral("%1 / %2").arg(dataN).arg(id)));
            auto store = openStore(dir.path());
            QVERIFY(store);
            QVERIFY(store->movedAsideFile().isEmpty());
            QCOMPARE(QDir(dir.path()).entryList({"session.json.??????"}, QDir::Files), QStringList());
        }
        qInfo("%d kills, %d left an unfinished write behind, each removed at the next start", kills, leftovers);
    }

    void pendingWritesAreFlushedWhenTheStoreCloses()
    {
        auto store = openStore(dir.path());
        QVERIFY(store);
        for (int i = 0; i < 50; ++i)
            store->setValue(SessionStore::idKey, QString::number(i));
        store->setValue(SessionStore::emailKey, QStringLiteral("last@example.com"));
        QVERIFY(store->pendingWrites() > 0);
        store.reset(); // quit, without waiting for the queue
        auto again = openStore(dir.path());
        QVERIFY(again);
        QCOMPARE(again->getString(SessionStore::idKey), QStringLiteral("49"));
        QCOMPARE(again->getString(SessionStore::emailKey), QStringLiteral("last@example.com"));
    }

    void damagedStore_data()
    {
        // How the folder or file is broken; whether the store opens (a fresh
        // session, the broken file kept aside) or refuses with a message naming
        // the folder.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opens");
        QTest::newRow("corrupt") << "corrupt" << true;
        QTest::newRow("empty") << "empty" << true;
        QTest::newRow("array") << "array" << true;
        QTest::newRow("huge") << "huge" << true;
        QTest::newRow("directory in its place") << "directory" << true;
        QTest::newRow("unreadable file") << "unreadable" << true;
        QTest::newRow("read-only folder") << "read-only folder" << false;
        QTest::newRow("folder path is a file") << "path is a file" << false;
    }

    void damagedStore()
    {
        QFETCH(QString, damage);
        QFETCH(bool, opens);
        QTemporaryDir root;
        QString folder = root.filePath("data");
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath("session.json");
        auto write = [&](const QByteArray &bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (damage == "corrupt")
            write(R"({"/token-key": "old-token", broken)");
        else if (damage == "empty")
            write("");
        else if (damage == "array")
            write(R"(["/token-key", "old-token"])");
        else if (damage == "huge")
            write("{\"/token-key\": \"old-token\", \"pad\": \"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}");
        else if (damage == "directory")
            QDir().mkpath(file);
        else if (damage == "unreadable") {
            write(R"({"/token-key": "old-token"})");
            QFile::setPermissions(file, QFileDevice::Permissions());
        } else if (damage == "read-only folder")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        else if (damage == "path is a file") {
            QDir(folder).removeRecursively();
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const bool privileged = ::geteuid() == 0; // root reads and writes whatever the permissions say
        if (privileged && (damage == "unreadable" || damage == "read-only folder"))
            QSKIP("permissions do not bind root");

        SessionStore store(SessionStore::Options {folder, false});
        QSignalSpy opened(&store, &SessionStore::opened);
        if (!opens)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("cannot be opened"));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read"));
        store.open();
        QVERIFY(opened.wait(2000));
        QCOMPARE(opened.constFirst().at(0).toBool(), opens);
        if (opens) {
            QVERIFY(!store.isLoggedIn()); // a fresh session
            QVERIFY(QFileInfo::exists(store.movedAsideFile())); // kept, not deleted
            QFile::setPermissions(store.movedAsideFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            store.setValue(SessionStore::emailKey, QStringLiteral("a@example.com"));
            waitPersisted(store);
            QCOMPARE(fileContent(file).value(SessionStore::emailKey).toString(), QStringLiteral("a@example.com"));
        } else {
            const QString message = opened.constFirst().at(1).toString();
            QVERIFY2(message.contains(QDir::toNativeSeparators(folder)), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("RUVO_DATA_DIR")), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("مجلد البيانات")), qPrintable(message));
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_session_store.moc"
