// The application root in a real Qt Quick scene, checked as a user and a screen reader see it.
#include "client_window.h"

#include "utils/size_config.h"
#include "utils/ui.h"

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
        QTRY_COMPARE_WITH_TIMEOUT(client->navigator().topRoute(), QStringLiteral("/PhoneLoginScreen"), 8000);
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
        Ui::ErrorSnackBar(QStringLiteral("تعذر الاتصال"));
        QTRY_VERIFY(client->item("snackBar"));
        QVERIFY(client->showsText(QStringLiteral("Error: تعذر الاتصال")));
        QTest::keyClick(client->window, Qt::Key_Escape);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/HomeScreen"));
        QTest::keyClick(client->window, Qt::Key_Escape);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/SplashScreen"));
    }
};

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
