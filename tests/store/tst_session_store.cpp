// The session store against real files.
#include "services/local_DB/session_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::unique_ptr<SessionStore> openStore(const QString &folder)
{
    auto store = std::make_unique<SessionStore>(SessionStore::Options{folder, false});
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
    void init() { QVERIFY(dir.isValid()); QFile::remove(dir.filePath("session.json")); }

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
            store->setString(SessionStore::tokenKey, QString()); // an empty token still counts
            store->setString(SessionStore::userDataKey, QStringLiteral("null"));
            store->setString(SessionStore::emailKey, QVariant());
            store->setString(SessionStore::isLoginKey, true);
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
            store->setString(SessionStore::idKey, QString::number(i),
                             [&completed, i](bool ok) { if (ok) completed << QString::number(i); });
        store->setString(SessionStore::isLoginKey, false);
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
        store->setString(SessionStore::emailKey, QStringLiteral("a@example.com"));
        waitPersisted(*store);
        QCOMPARE(QFile::permissions(store->filePath()) & 0x0077 /* group and other bits */,
                 QFileDevice::Permissions());
        QCOMPARE(fileContent(store->filePath()).value(SessionStore::emailKey).toString(),
                 QStringLiteral("a@example.com"));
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
        SessionStore store(SessionStore::Options{blocker.fileName() + "/sub", false});
        QSignalSpy opened(&store, &SessionStore::opened);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("cannot be opened"));
        store.open();
        QVERIFY(opened.wait(2000));
        QCOMPARE(opened.constFirst().constFirst().toBool(), false);
    }

    void killedDuringWritesLeavesAReadableFile()
    {
        for (int round = 0; round < 5; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(STORE_WRITER), {dir.path()});
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(5000)); // it has written a few times
            QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
            writer.kill();
            writer.waitForFinished();
            QFile f(dir.filePath("session.json"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QVERIFY(doc.object().contains(SessionStore::idKey));
        }
    }
};

QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_session_store.moc"
