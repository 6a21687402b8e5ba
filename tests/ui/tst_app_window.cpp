// The application root in a real Qt Quick scene, checked as a user and a screen reader see it.
#include "test_support.h"

#include "core/qml_engine.h"
#include "utils/fonts.h"
#include "utils/size_config.h"
#include "utils/ui.h"

#include <QAccessible>
#include <QFontInfo>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

void collect(QAccessibleInterface *node, QList<QPair<QAccessible::Role, QString>> &out, int depth = 0)
{
    if (!node || depth > 40)
        return;
    if (!node->state().invisible)
        out.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

bool hasAccessible(QQuickWindow *window, QAccessible::Role role, const QString &name)
{
    QList<QPair<QAccessible::Role, QString>> nodes;
    collect(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes.contains({role, name});
}

} // namespace

class TestAppWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    static QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
    {
        if (match(root))
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findItem(child, match))
                return found;
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name) const
    {
        return findItem(window->contentItem(), [&](QQuickItem *i) { return i->objectName() == name; });
    }
    QQuickItem *topScreen() const
    {
        return findItem(window->contentItem(), [](QQuickItem *i) {
            return i->objectName().startsWith("screen:") && i->isVisible();
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadPackagedFonts());
        QAccessible::setActive(true);
    }

    void init()
    {
        app = std::make_unique<TestApp>();
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareQmlEngine(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/Ruvo/MyApp.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        app->context->startUi();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        engine.reset();
        app.reset();
    }

    void splashComesFirstThenSignInAfterItsDelay()
    {
        QCOMPARE(window->title(), QStringLiteral("RUVO المنهاج التفاعلي"));
        QCOMPARE(app->context->navigator().topRoute(), QStringLiteral("/SplashScreen"));
        QTRY_VERIFY(topScreen() && topScreen()->objectName() == "screen:SplashScreen");
        QTRY_VERIFY(SizeConfig::instance()->screenWidth() > 0);
        QVERIFY(hasAccessible(window, QAccessible::Graphic, QStringLiteral("RUVO")));
        QTest::qWait(3000);
        QCOMPARE(app->context->navigator().topRoute(), QStringLiteral("/SplashScreen"));
        QTRY_COMPARE_WITH_TIMEOUT(app->context->navigator().topRoute(), QStringLiteral("/PhoneLoginScreen"), 1500);
    }

    void layoutIsRightToLeftWithTheCairoFont()
    {
        QTRY_VERIFY(item("splashLogo"));
        QCOMPARE(QFontInfo(window->property("font").value<QFont>()).family(), QStringLiteral("Cairo"));
        // Mirrored layout: the app bar's back arrow, anchored to the left, sits at the right edge.
        app->context->navigator().push(QStringLiteral("PhoneLoginScreen"));
        QQmlComponent bar(engine.get());
        bar.setData("import QtQuick; import Ruvo; Item { width: 400; height: 60; "
                    "LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true; "
                    "AppBarWidget { id: b; width: 400; title: 'x' } }", QUrl());
        std::unique_ptr<QObject> root(bar.create());
        QVERIFY2(root, qPrintable(bar.errorString()));
        auto *rootItem = qobject_cast<QQuickItem *>(root.get());
        QQuickItem *back = findItem(rootItem, [](QQuickItem *i) { return i->property("text").isValid() && i->width() == 56; });
        QVERIFY(back);
        QVERIFY(back->mapToItem(rootItem, QPointF(0, 0)).x() > 300);
    }

    void escapeGoesBackAndOverlaysSurviveNavigation()
    {
        Navigator &nav = app->context->navigator();
        nav.push(QStringLiteral("HomeScreen"));
        Notices &notices = app->context->notices();
        notices.showLoading();
        notices.showToast(QStringLiteral("toast"));
        QTRY_VERIFY(topScreen() && topScreen()->objectName() == "screen:HomeScreen");
        auto *overlay = item("loadingOverlay");
        QVERIFY(overlay && overlay->isVisible());
        notices.closeLoadings();
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(nav.topRoute(), QStringLiteral("/SplashScreen"));
        auto *toast = item("toast");
        QVERIFY(toast->isVisible()); // still up on the screen below
        QVERIFY(hasAccessible(window, QAccessible::AlertMessage, QStringLiteral("toast")));
    }

    void snackBarShowsAndBackClosesItFirst()
    {
        Navigator &nav = app->context->navigator();
        nav.push(QStringLiteral("HomeScreen"));
        QTest::ignoreMessage(QtCriticalMsg, "[Error] تعذر الاتصال");
        Ui::ErrorSnackBar(QStringLiteral("تعذر الاتصال"));
        auto *snack = item("snackBar");
        QTRY_VERIFY(snack->isVisible());
        QVERIFY(hasAccessible(window, QAccessible::AlertMessage, QStringLiteral("Error: تعذر الاتصال")));
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(nav.topRoute(), QStringLiteral("/HomeScreen"));
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(nav.topRoute(), QStringLiteral("/SplashScreen"));
    }
};

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
