// The application root in a real Qt Quick scene, checked as a user and a screen reader see it.
#include "client_window.h"

#include "core/snacks.h"
#include "core/window_geometry.h"
#include "settings/size_config.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QQmlComponent>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

class TestAppWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir data;
    std::unique_ptr<ClientWindow> client;
    QElapsedTimer sinceStart; // started before the client, so before the splash timer

private slots:
    void init()
    {
        QFile::remove(QDir(data.path()).filePath("window.ini")); // each test starts as a first run
        sinceStart.start();
        client = std::make_unique<ClientWindow>(testConfig(data.path()));
    }
    void cleanup() { client.reset(); }

    void splashComesFirstThenSignInAfterItsDelay()
    {
        QCOMPARE(client->window->title(), QStringLiteral("RUVO المنهاج التفاعلي"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/SplashScreen"));
        QVERIFY(client->waitForScreen("SplashScreen"));
        QTRY_VERIFY(SizeConfig::instance()->screenWidth() > 0);
        QVERIFY(client->accessibleNodes().contains({int(QAccessible::Graphic), QStringLiteral("RUVO")}));
        qint64 leftAfter = -1;
        connect(&client->navigator(), &Navigator::stackChanged, this, [&] {
            if (leftAfter < 0 && client->navigator().topRoute() != QLatin1String("/SplashScreen"))
                leftAfter = sinceStart.elapsed();
        });
        QTRY_COMPARE_WITH_TIMEOUT(client->navigator().topRoute(), QStringLiteral("/EmailSignInScreen"), 8000);
        // 3.5 s on the splash, less a coarse timer's 5 % slack.
        QVERIFY2(leftAfter >= 3300, qPrintable(QString::number(leftAfter)));
    }

    void layoutIsRightToLeftWithTheCairoFont()
    {
        QTRY_VERIFY(client->item("splashLogo"));
        QCOMPARE(QFontInfo(client->window->property("font").value<QFont>()).family(), QStringLiteral("Cairo"));
        // Mirrored layout: the app bar's back arrow, anchored to the left, sits at the right edge.
        QQmlComponent bar(client->engine.get());
        bar.setData("import QtQuick; import Ruvo; Item { width: 400; height: 60; "
                    "LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true; "
                    "AppBarWidget { width: 400; title: 'x' } }",
            QUrl());
        std::unique_ptr<QObject> root(bar.create());
        QVERIFY2(root, qPrintable(bar.errorString()));
        auto *rootItem = qobject_cast<QQuickItem *>(root.get());
        QQuickItem *back = findItem(rootItem, [](QQuickItem *i) { return i->width() == 56; });
        QVERIFY(back);
        QVERIFY(back->mapToItem(rootItem, QPointF(0, 0)).x() > 300);
    }

    void escapeGoesBackAndOverlaysSurviveNavigation()
    {
        client->navigator().push(QStringLiteral("HomeScreen"));
        client->notices().showLoading();
        client->notices().showToast(QStringLiteral("toast"));
        QVERIFY(client->waitForScreen("HomeScreen"));
        QVERIFY(client->item("loadingOverlay"));
        client->notices().closeLoadings();
        QTest::keyClick(client->window, Qt::Key_Escape);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/SplashScreen"));
        QVERIFY(client->item("toast")); // still up on the screen below
        QVERIFY(client->accessibleNodes().contains({int(QAccessible::AlertMessage), QStringLiteral("toast")}));
    }

    void snackBarShowsAndBackClosesItFirst()
    {
        client->navigator().push(QStringLiteral("HomeScreen"));
        QTest::ignoreMessage(QtCriticalMsg, "[Error] تعذر الاتصال");
        Snacks::error(QStringLiteral("تعذر الاتصال"));
        QTRY_VERIFY(client->item("snackBar"));
        QVERIFY(client->showsText(QStringLiteral("Error: تعذر الاتصال")));
        QTest::keyClick(client->window, Qt::Key_Escape);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/HomeScreen"));
        QTest::keyClick(client->window, Qt::Key_Escape);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/SplashScreen"));
    }

    // A pointer moved onto a notice keeps it; leaving lets it go. One that
    // slides in under a pointer left resting goes in its time.
    void snackBarUnderARestingPointerGoesInItsTime()
    {
        client->window->resize(800, 600);
        QTest::mouseMove(client->window, QPoint(400, 560)); // where the snack bar will rise
        QTest::ignoreMessage(QtCriticalMsg, "[Error] تعذر الاتصال");
        Snacks::error(QStringLiteral("تعذر الاتصال"));
        QTRY_VERIFY(client->notices().snackShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!client->notices().snackShowing(), 5000);
        QVERIFY(!client->notices().snackHeld());
    }

    // The pointer moved onto a notice keeps it; leaving lets it go.
    void snackBarStaysWhileThePointerRestsOnIt()
    {
        QTest::ignoreMessage(QtCriticalMsg, "[Error] تعذر الاتصال");
        Snacks::error(QStringLiteral("تعذر الاتصال"));
        QQuickItem *snack = nullptr;
        QTRY_VERIFY((snack = client->item("snackBar")));
        // Risen to its place, where the pointer can reach it.
        QTRY_COMPARE_WITH_TIMEOUT(snack->y(), snack->property("shownY").toReal(), 5000);
        const QPoint middle = snack->mapToScene(QPointF(snack->width() / 2, snack->height() / 2)).toPoint();
        QTest::mouseMove(client->window, QPoint(5, 5));
        QTest::mouseMove(client->window, middle);
        QTest::mouseMove(client->window, middle + QPoint(2, 0)); // moved on it: read
        QTRY_VERIFY(client->notices().snackHeld());
        QTest::mouseMove(client->window, QPoint(5, 5));
        QTRY_VERIFY(!client->notices().snackHeld());
        QTRY_VERIFY_WITH_TIMEOUT(!client->notices().snackShowing(), 5000);
    }

    void windowComesBackWhereTheUserLeftIt()
    {
        const QRect place(40, 30, 700, 500);
        client->window->setGeometry(place);
        QTRY_COMPARE(client->window->geometry(), place);
        client.reset(); // quits at once: the pending save is not lost
        client = std::make_unique<ClientWindow>(testConfig(data.path()));
        QCOMPARE(client->window->geometry(), place);
    }

    // The designed 1280×800 keeps its shape: both sides scaled by one factor
    // to fit 90 % of the screen, never below the 480×360 minimum.
    void firstStartFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("a large screen: the designed size, centred")
            << QRect(0, 0, 1920, 1040) << QRect(320, 120, 1280, 800);
        QTest::newRow("a portrait screen: narrower, same shape") << QRect(0, 0, 1080, 1920) << QRect(54, 656, 972, 607);
        QTest::newRow("1280×800 at 175 %") << QRect(0, 0, 731, 430) << QRect(56, 21, 619, 387);
        QTest::newRow("a small screen: the minimum size") << QRect(0, 0, 533, 400) << QRect(26, 20, 480, 360);
        QTest::newRow("smaller than the minimum: from its corner") << QRect(0, 0, 400, 300) << QRect(0, 0, 480, 360);
        QTest::newRow("a second screen to the left") << QRect(-1600, 0, 1600, 900) << QRect(-1440, 50, 1280, 800);
    }
    void firstStartFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(WindowGeometry::firstPlace(QSize(1280, 800), available, QSize(480, 360)), placed);
    }

    void savedPlaceIsBroughtInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1920, 1040);
        QTest::newRow("fits") << QRect(100, 50, 1280, 800) << QRect(100, 50, 1280, 800);
        QTest::newRow("hangs over the right") << QRect(1500, 50, 1280, 800) << QRect(640, 50, 1280, 800);
        QTest::newRow("on a monitor gone") << QRect(3000, 200, 1280, 800) << QRect(320, 120, 1280, 800);
        QTest::newRow("larger than the screen") << QRect(0, 0, 2240, 1400) << screen;
        QTest::newRow("above the top") << QRect(10, -300, 800, 600) << QRect(10, 0, 800, 600);
    }
    void savedPlaceIsBroughtInsideTheScreen()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, placed);
        QCOMPARE(WindowGeometry::fitted(saved, QRect(0, 0, 1920, 1040)), placed);
    }
};

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
