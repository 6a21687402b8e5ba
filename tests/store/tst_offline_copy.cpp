// The offline copy of the library against real files: kept across runs for
// its account only, private, and a damaged file set aside, never a crash.
#include "core/connectivity.h"
#include "services/session/offline_copy.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The account source always returns the given account; an empty account means no one is signed in,
// as in signedOutKeepsNothing.
std::unique_ptr<OfflineCopy> openCopy(const QString &folder, const QString &account)
{
    auto copy = std::make_unique<OfflineCopy>(folder);
    copy->setAccountSource([account] { return account; });
    return copy;
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY returns only from this helper, but the calling test is still marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestOfflineCopy : public QObject
{
    Q_OBJECT

private slots:
    void keptAcrossRunsForItsAccountOnly()
    {
        QTemporaryDir dir;
        const QByteArray classes = "{\"status\":\"success\",\"classes\":[{\"id\":\"1\",\"title\":\"الصف الأول\"}]}";
        {
            auto copy = openCopy(dir.path(), QStringLiteral("pupil@example.com"));
            // URL a is opened twice, which tests that repeats are merged.
            copy->keepAnswer(QStringLiteral("classes"), classes);
            for (const char *url : {"https://books.example/a", "https://books.example/b", "https://books.example/a"})
                copy->noteBookOpened({{QStringLiteral("url"), QString::fromLatin1(url)}});
        } // written as it goes

        // No flush was called on the first copy, so what is checked here is what reached disk by
        // the time that copy was destroyed.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("offline-copy.json"));
        // The mask 0x0077 covers every group and other permission bit, so only the owner's bits
        // may be set.
        QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions()); // nothing for group and others
        QVERIFY2(!fileBytes(path).contains("pupil@example.com"), "the file names its account by a hash only");

        auto again = openCopy(dir.path(), QStringLiteral("pupil@example.com"));
        const auto kept = again->answer(QStringLiteral("classes"));
        QVERIFY(kept);
        QCOMPARE(kept->body, classes);
        // savedAt must be within the last minute, which leaves room for a slow run.
        QVERIFY(kept->savedAt.secsTo(QDateTime::currentDateTime()) < 60);
        const QList<QJsonObject> recent = again->recentBooks();
        QCOMPARE(recent.size(), 2); // opened again: moved to the front, not listed twice
        // Index 0 is the most recent, so opening a, b, a gives [a, b].
        QCOMPARE(recent.at(0).value("url").toString(), QStringLiteral("https://books.example/a"));

        // Another account finds nothing, and the first one's copy is gone from disk.
        auto other = openCopy(dir.path(), QStringLiteral("sibling@example.com"));
        // Opening for another account hides the first account's answers and books.
        QVERIFY(!other->answer(QStringLiteral("classes")));
        QVERIFY(other->recentBooks().isEmpty());
        // flush makes pending writes reach disk before the file is read; after it the class title
        // must be gone.
        other->flush();
        QVERIFY(!fileBytes(path).contains("الصف"));
    }

    void signedOutKeepsNothing()
    {
        QTemporaryDir dir;
        // With an empty account, kept answers are neither returned nor written, and flush creates
        // no file.
        auto copy = openCopy(dir.path(), QString());
        copy->keepAnswer(QStringLiteral("classes"), "{}");
        copy->flush();
        QVERIFY(!copy->answer(QStringLiteral("classes")));
        QVERIFY(!QFile::exists(copy->filePath()));
    }

    void eraseRemovesTheFileAfterPendingWrites()
    {
        QTemporaryDir dir;
        auto copy = openCopy(dir.path(), QStringLiteral("pupil@example.com"));
        copy->noteBookOpened({{QStringLiteral("url"), QStringLiteral("https://books.example/a")}});
        // Flushing first makes the file exist before erase is tested against it.
        copy->flush();
        QVERIFY(QFile::exists(copy->filePath()));
        copy->noteBookOpened({{QStringLiteral("url"), QStringLiteral("https://books.example/b")}});
        copy->erase(); // the write asked for just before must not bring it back
        copy->flush();
        // After erase and flush, both the file and the in-memory list are empty.
        QVERIFY(!QFile::exists(copy->filePath()));
        QVERIFY(copy->recentBooks().isEmpty());
    }

    // Each row gives the bytes written as the file, whether that file must be moved aside, and
    // answersLeft, which is checked only for being above zero through answer a.
    void damagedFileSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<int>("answersLeft");
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << true << 0;
        QTest::newRow("cut short") << QByteArray("{\"format\":1,\"owner\":\"x\",\"answers\":{\"classes\":{\"sa") << true
                                   << 0;
        QTest::newRow("an array") << QByteArray("[1,2,3]") << true << 0;
        QTest::newRow("another format") << QByteArray("{\"format\":7,\"owner\":\"x\"}") << true << 0;
        QTest::newRow("no owner") << QByteArray("{\"format\":1,\"answers\":{}}") << true << 0;
        // Entries of the wrong shape are left out; the good one stands.
        QTest::newRow("entries of the wrong shape") << QByteArray(
            "{\"format\":1,\"owner\":\"OWNER\",\"answers\":{\"a\":{\"savedAt\":1,\"body\":\"{}\"},"
            "\"b\":{\"savedAt\":\"x\",\"body\":\"{}\"},\"c\":{\"savedAt\":1,\"body\":5},\"d\":7},\"recentBooks\":[1,{"
            "\"url\":2},{}]}") << false << 1;
    }
    void damagedFileSetAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, setAside);
        QFETCH(int, answersLeft);
        QTemporaryDir dir;
        const QString account = QStringLiteral("pupil@example.com");
        const QString path = QDir(dir.path()).filePath(QStringLiteral("offline-copy.json"));
        {
            // The owner tag as the client writes it.
            auto probe = openCopy(dir.path(), account);
            // A throwaway answer is flushed so that the owner value the client writes can be read
            // back and put in place of OWNER, making the last row belong to this account.
            probe->keepAnswer(QStringLiteral("probe"), "{}");
            probe->flush();
            const QByteArray owner
                = QJsonDocument::fromJson(fileBytes(path)).object().value("owner").toString().toLatin1();
            content.replace("OWNER", owner);
        }
        // The damaged content overwrites the probe's file before the copy under test opens it.
        writeFile(path, content);

        auto copy = openCopy(dir.path(), account);
        // Only the last row has a well-formed entry a, so it alone keeps an answer.
        QCOMPARE(bool(copy->answer(QStringLiteral("a"))), answersLeft > 0);
        // No row leaves a recent book, since each of the last row's three entries has the wrong
        // shape.
        QVERIFY(copy->recentBooks().isEmpty());
        // movedAsideFile is empty unless the file was set aside; when it was, the set-aside file
        // holds exactly the bytes that were written.
        QCOMPARE(!copy->movedAsideFile().isEmpty(), setAside);
        if (setAside)
            QCOMPARE(fileBytes(copy->movedAsideFile()), content);
        // A new copy is started in its place.
        copy->keepAnswer(QStringLiteral("classes"), "{\"status\":\"success\"}");
        // Flushing and reopening shows that a fresh file is written and read in place of the bad
        // one.
        copy->flush();
        auto again = openCopy(dir.path(), account);
        QVERIFY(again->answer(QStringLiteral("classes")));
    }

    void oversizedFileSetAside()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("offline-copy.json"));
        // One byte over kMaxFileBytes is refused and set aside, even though the content is only
        // spaces.
        writeFile(path, QByteArray(OfflineCopy::kMaxFileBytes + 1, ' '));
        auto copy = openCopy(dir.path(), QStringLiteral("pupil@example.com"));
        QVERIFY(!copy->answer(QStringLiteral("classes")));
        QVERIFY(!copy->movedAsideFile().isEmpty());
    }

    void bannerSaysSinceWhen_data()
    {
        QTest::addColumn<QDateTime>("keptAt");
        QTest::addColumn<QString>("notice");
        const QDateTime now(QDate(2026, 12, 16), QTime(10, 0));
        QTest::newRow("today") << QDateTime(QDate(2026, 12, 16), QTime(8, 5))
                               << QStringLiteral("أنت غير متصل — آخر تحديث اليوم الساعة 08:05");
        QTest::newRow("yesterday") << QDateTime(QDate(2026, 12, 15), QTime(23, 59))
                                   << QStringLiteral("أنت غير متصل — آخر تحديث أمس الساعة 23:59");
        QTest::newRow("earlier") << QDateTime(QDate(2026, 11, 3), QTime(7, 30))
                                 << QStringLiteral("أنت غير متصل — آخر تحديث 3/11/2026 الساعة 07:30");
    }
    void bannerSaysSinceWhen()
    {
        QFETCH(QDateTime, keptAt);
        QFETCH(QString, notice);
        // The reference time is fixed at 10:00, so the text does not depend on when the test runs;
        // 23:59 the day before is only ten hours and one minute earlier, yet it counts as
        // yesterday, so the wording follows the calendar day and not a 24-hour span.
        QCOMPARE(Connectivity::noticeFor(keptAt, QDateTime(QDate(2026, 12, 16), QTime(10, 0))), notice);
    }

    void anAnswerWakesTheScreensStillWaiting()
    {
        Connectivity connectivity(nullptr);
        QSignalSpy retry(&connectivity, &Connectivity::retryNow);
        // reachable with no earlier unreachable emits no retryNow.
        connectivity.reachable();
        QCOMPARE(retry.count(), 0); // nobody was waiting
        connectivity.unreachable(); // one screen found no service ...
        connectivity.reachable(); // ... another got an answer: the first tries now
        QCOMPARE(retry.count(), 1);
        // A second reachable with no unreachable in between emits nothing more, so the count stays
        // at one.
        connectivity.reachable();
        QCOMPARE(retry.count(), 1);
    }

    void bannerShowsTheOldestCopyOnScreen()
    {
        Connectivity connectivity(nullptr);
        QObject classes, books;
        const QDateTime now = QDateTime::currentDateTime();
        // The notice names the oldest copy on screen, so with copies one minute and one day old it
        // carries the yesterday wording until books stands down.
        connectivity.standIn(&classes, now.addSecs(-60));
        connectivity.standIn(&books, now.addDays(-1));
        QVERIFY(connectivity.offlineNotice().contains(QStringLiteral("أمس")));
        connectivity.standDown(&books); // fresh again
        QVERIFY(connectivity.offlineNotice().contains(QStringLiteral("اليوم")));
        {
            // This object is destroyed while standing in and must be dropped, or its nine-day-old
            // time would decide the notice.
            QObject gone;
            connectivity.standIn(&gone, now.addDays(-9));
        } // a screen that goes takes its copy with it
        QVERIFY(connectivity.offlineNotice().contains(QStringLiteral("اليوم")));
        connectivity.standDown(&classes);
        QVERIFY(connectivity.offlineNotice().isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOfflineCopy)
#include "tst_offline_copy.moc"
