// The sign-in token kept in a real keyring (run inside a private D-Bus session with gnome-keyring).
#include "services/session/session_store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSessionStoreKeychain : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionStore> open(const QString &folder)
    {
        auto store = std::make_unique<SessionStore>(SessionStore::Options {folder, true, QStringLiteral("RUVO-test")});
        QSignalSpy opened(store.get(), &SessionStore::opened);
        store->open();
        if (!opened.wait(10000))
            return nullptr;
        return store;
    }

private slots:
    void tokenStaysOutOfTheFileAndSignOutRemovesIt()
    {
        QTemporaryDir dir;
        const QString token = QStringLiteral("secret-token-4711");
        {
            auto store = open(dir.path());
            QVERIFY(store);
            QVERIFY2(store->tokenInKeychain(), "no keyring reachable in this session");
            store->setValue(SessionStore::tokenKey, token);
            store->setValue(SessionStore::emailKey, QStringLiteral("a@example.com"));
            QTRY_COMPARE_WITH_TIMEOUT(store->pendingWrites(), 0, 10000);
            QFile f(store->filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            QVERIFY(content.contains("a@example.com"));
            QVERIFY(!content.contains(token.toUtf8()));
        }
        {
            auto store = open(dir.path());
            QCOMPARE(store->getString(SessionStore::tokenKey), std::optional<QString>(token));
            store->signOut();
            QTRY_COMPARE_WITH_TIMEOUT(store->pendingWrites(), 0, 10000);
        }
        auto store = open(dir.path());
        QVERIFY(!store->isLoggedIn()); // gone from the keychain too
    }

    void signOutRightBeforeQuitLeavesNoTokenBehind()
    {
        QTemporaryDir dir;
        {
            auto store = open(dir.path());
            QVERIFY(store);
            store->setValue(SessionStore::tokenKey, QStringLiteral("short-lived-token"));
            QTRY_COMPARE_WITH_TIMEOUT(store->pendingWrites(), 0, 10000);
            store->setValue(SessionStore::isLoginKey, false);
            store->signOut(); // quit at once: the keychain has not caught up
        }
        auto again = open(dir.path());
        QVERIFY(again);
        QVERIFY(!again->isLoggedIn());
        QCOMPARE(again->getString(SessionStore::tokenKey), std::nullopt);
    }

    void fileMovedAsideTakesTheKeychainTokenWithIt()
    {
        QTemporaryDir dir;
        {
            auto store = open(dir.path());
            QVERIFY(store);
            QVERIFY2(store->tokenInKeychain(), "no keyring reachable in this session");
            store->setValue(SessionStore::tokenKey, QStringLiteral("lost-session-token"));
            QTRY_COMPARE_WITH_TIMEOUT(store->pendingWrites(), 0, 10000);
        }
        QFile f(QDir(dir.path()).filePath("session.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{broken");
        f.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read"));
        auto fresh = open(dir.path());
        QVERIFY(fresh);
        QVERIFY(!fresh->movedAsideFile().isEmpty());
        QVERIFY(!fresh->isLoggedIn()); // the fresh session sends no old token
        fresh.reset();
        auto again = open(dir.path());
        QVERIFY(!again->isLoggedIn()); // and the keychain no longer holds it
    }
};

QTEST_GUILESS_MAIN(TestSessionStoreKeychain)
#include "tst_session_store_keychain.moc"
