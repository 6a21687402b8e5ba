// The notice overlay's timing: snack bars one at a time in order, toasts replacing each other.
#include "core/notices.h"
#include "core/snacks.h"
#include "wait_for.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestNotices : public QObject
{
    Q_OBJECT

    std::unique_ptr<Notices> notices;

private slots:
    void init()
    {
        notices = std::make_unique<Notices>(nullptr);
        Notices::setInstance(notices.get());
    }

    void successWaitsUntilTheErrorHasGone()
    {
        QTest::ignoreMessage(QtCriticalMsg, "[Error] first");
        Snacks::error(QStringLiteral("first"));
        Snacks::success(QStringLiteral("second"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(notices->snackMessage(), QStringLiteral("first"));
        QCOMPARE(notices->snackTitle(), QStringLiteral("Error"));
        QCOMPARE(notices->snackWaiting(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(notices->snackMessage() == QStringLiteral("second"), 4000);
        // Shown for 1.4 s, then 1 s sliding out.
        QVERIFY2(clock.elapsed() >= Notices::errorSnackMs + Notices::snackSlideMs - 100,
            qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(notices->snackTitle(), QStringLiteral("Success"));
        QVERIFY(notices->snackShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!notices->snackPresent(), 4000);
    }

    void closingASnackBarLetsTheNextOneIn()
    {
        notices->showSnack(Notices::SnackKind::Success, QStringLiteral("a"));
        notices->showSnack(Notices::SnackKind::Success, QStringLiteral("b"));
        QVERIFY(notices->closeSnack());
        QVERIFY(!notices->snackShowing());
        QVERIFY(notices->snackPresent()); // sliding out
        QVERIFY(!notices->closeSnack());
        QTRY_COMPARE_WITH_TIMEOUT(notices->snackMessage(), QStringLiteral("b"), 2000);
    }

    void newToastReplacesTheShowingOne()
    {
        QElapsedTimer clock;
        clock.start();
        notices->showToast(QStringLiteral("one"));
        // Half way through the first toast's time: what is tested is a toast
        // that comes while another shows, so this time is the input.
        QTest::qWait(Notices::toastMs / 2);
        QVERIFY(notices->toastVisible());
        QCOMPARE(notices->toastText(), QStringLiteral("one"));
        const qint64 replacedAt = clock.elapsed();
        notices->showToast(QStringLiteral("two"), QColor(Qt::red));
        QCOMPARE(notices->toastText(), QStringLiteral("two"));
        QCOMPARE(notices->toastColor(), QColor(Qt::red));
        QTRY_VERIFY_WITH_TIMEOUT(!notices->toastVisible(), 3 * Notices::toastMs);
        // The second toast shows its own full time, past the end of the first
        // one's (a coarse timer may fire up to 5 % early).
        const qint64 shown = clock.elapsed() - replacedAt;
        QVERIFY2(shown >= Notices::toastMs * 95 / 100, qPrintable(QString::number(shown)));
        QVERIFY2(clock.elapsed() > Notices::toastMs, qPrintable(QString::number(clock.elapsed())));
    }

    void toastDefaultsToTranslucentBlack()
    {
        notices->showToast(QStringLiteral("x"));
        QCOMPARE(notices->toastColor().alpha(), qRound(0.54 * 255));
        QCOMPARE(notices->toastColor().black(), 255);
    }

    void closeLoadingsClosesEveryOverlay()
    {
        notices->showLoading();
        notices->showLoading();
        notices->showToast(QStringLiteral("stays"));
        notices->closeLoadings();
        QVERIFY(!notices->loadingVisible());
        QVERIFY(notices->toastVisible());
    }

    // A notice stays as long as its text takes to read, never less than its least.
    void aNoticeStaysLongEnoughToRead_data()
    {
        QTest::addColumn<Notices::SnackKind>("kind");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("ms");
        QTest::newRow("short error") << Notices::SnackKind::Error << 10 << Notices::errorSnackMs;
        QTest::newRow("short success") << Notices::SnackKind::Success << 10 << Notices::successSnackMs;
        QTest::newRow("two lines") << Notices::SnackKind::Error << 90 << 5400;
        QTest::newRow("a page") << Notices::SnackKind::Error << 5000 << 10000;
    }
    void aNoticeStaysLongEnoughToRead()
    {
        QFETCH(Notices::SnackKind, kind);
        QFETCH(int, characters);
        QFETCH(int, ms);
        QCOMPARE(Notices::snackShowMs(kind, QString(characters, QLatin1Char('x'))), ms);
    }

    void aHeldNoticeStaysUntilThePointerLeaves()
    {
        notices->showSnack(Notices::SnackKind::Success, QStringLiteral("held"));
        notices->holdSnack(true);
        expectQuietFor(Notices::successSnackMs + 300); // past its time, the held notice stays
        QVERIFY(notices->snackShowing());
        QElapsedTimer clock;
        clock.start();
        notices->holdSnack(false);
        QTRY_VERIFY_WITH_TIMEOUT(!notices->snackShowing(), 5000);
        QVERIFY2(clock.elapsed() >= Notices::afterHoldMs - 50, qPrintable(QString::number(clock.elapsed())));

        // A hold ends with its notice: the next one goes in its time.
        notices->showSnack(Notices::SnackKind::Success, QStringLiteral("first"));
        notices->showSnack(Notices::SnackKind::Success, QStringLiteral("next"));
        notices->holdSnack(true);
        notices->closeSnack();
        QTRY_COMPARE_WITH_TIMEOUT(notices->snackMessage(), QStringLiteral("next"), 5000);
        QVERIFY(!notices->snackHeld());
        QTRY_VERIFY_WITH_TIMEOUT(!notices->snackPresent(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
