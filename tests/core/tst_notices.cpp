// The notice overlay's timing: snack bars one at a time in order, toasts replacing each other.
#include "core/notices.h"
#include "core/snacks.h"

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
        notices->showToast(QStringLiteral("one"));
        QTest::qWait(1500);
        notices->showToast(QStringLiteral("two"), QColor(Qt::red));
        QCOMPARE(notices->toastText(), QStringLiteral("two"));
        QCOMPARE(notices->toastColor(), QColor(Qt::red));
        QTest::qWait(1000); // the first toast's 2 s are over; the second still shows
        QVERIFY(notices->toastVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!notices->toastVisible(), 2000);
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
};

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
