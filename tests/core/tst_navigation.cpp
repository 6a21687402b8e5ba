// Navigation operations on the stack the window shows.
#include "core/controller_registry.h"
#include "core/navigator.h"
#include "core/notices.h"

#include <QSignalSpy>
#include <QTest>

// Each test function gets its own registry, notices and navigator from init, with kinds A, B and C
// registered and the stack holding A alone, so no state carries from one case to the next.
class TestNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerRegistry> registry;
    std::unique_ptr<Notices> notices;
    // Declared after the registry and notices, so it is destroyed first and never outlives the two
    // objects whose raw pointers it holds.
    std::unique_ptr<Navigator> nav;

    // One route per stack entry, bottom first, in the form "/Kind", which is how the expected
    // lists are written.
    QStringList routes() const { return nav->routes(); }

private slots:
    // The order matters: the navigator takes the registry and the notices when it is built, so
    // they are made before it.
    void init()
    {
        registry = std::make_unique<ControllerRegistry>(nullptr);
        notices = std::make_unique<Notices>(nullptr);
        nav = std::make_unique<Navigator>(registry.get(), notices.get());
        for (const char *kind : {"A", "B", "C"})
            nav->registerScreen(QString::fromLatin1(kind), QUrl(QStringLiteral("qrc:/x.qml")));
        nav->replaceAll(QStringLiteral("A"));
    }

    // Each row is a list of steps run in order from the one-screen stack, and the routes expected
    // afterwards.
    void operations_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("push") << QStringList {"push B"} << QStringList {"/A", "/B"};
        // Pushing the kind already on top changes nothing.
        QTest::newRow("push same kind does nothing") << QStringList {"push A"} << QStringList {"/A"};
        QTest::newRow("replace") << QStringList {"push B", "replace C"} << QStringList {"/A", "/C"};
        QTest::newRow("replace same kind does nothing")
            << QStringList {"push B", "replace B"} << QStringList {"/A", "/B"};
        QTest::newRow("replace all") << QStringList {"push B", "push C", "replaceAll B"} << QStringList {"/B"};
        QTest::newRow("back") << QStringList {"push B", "push C", "back"} << QStringList {"/A", "/B"};
        // Back never empties the stack: the last screen stays however often it is called.
        QTest::newRow("back on the only screen") << QStringList {"back", "back"} << QStringList {"/A"};
        // Only the top entry is compared, so a kind further down the stack can be pushed again.
        QTest::newRow("push below same kind") << QStringList {"push B", "push A"} << QStringList {"/A", "/B", "/A"};
    }

    void operations()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        // Each step is "verb Kind". Any verb not matched, "back" included, falls through to
        // back(), which is the only verb that reads no second part.
        for (const QString &step : steps) {
            const QStringList parts = step.split(' ');
            if (parts[0] == "push")
                nav->push(parts[1]);
            else if (parts[0] == "replace")
                nav->replace(parts[1]);
            else if (parts[0] == "replaceAll")
                nav->replaceAll(parts[1]);
            else
                nav->back();
        }
        QCOMPARE(routes(), expected);
    }

    // Unlike push and replace, replaceAll with the kind already shown still removes the row and
    // inserts a new one, and the new entry is expected to carry screen id 2.
    void replaceAllSameKindRebuildsTheScreen()
    {
        QSignalSpy removed(nav.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(nav.get(), &QAbstractItemModel::rowsInserted);
        nav->replaceAll(QStringLiteral("A"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(nav->data(nav->index(0), Navigator::ScreenIdRole).toInt(), 2);
    }

    // While a snack bar shows, the first back only closes it and the stack stays; the next back
    // pops.
    void backClosesAShowingSnackBarFirst()
    {
        nav->push(QStringLiteral("B"));
        notices->showSnack(Notices::SnackKind::Error, QStringLiteral("x"));
        QVERIFY(notices->snackShowing());
        nav->back();
        QCOMPARE(routes(), (QStringList {"/A", "/B"}));
        QVERIFY(!notices->snackShowing());
        nav->back();
        QCOMPARE(routes(), QStringList {"/A"});
    }

    // While a loading overlay is up, back does nothing at all; once the overlays are closed it
    // pops again.
    void backWaitsWhileALoadingOverlayIsUp()
    {
        nav->push(QStringLiteral("B"));
        notices->showLoading();
        nav->back(); // the overlay is modal: its request's screen stays
        QCOMPARE(routes(), (QStringList {"/A", "/B"}));
        notices->closeLoadings();
        nav->back();
        QCOMPARE(routes(), QStringList {"/A"});
    }

    // Only the last row reports itself as top. After back, the row below takes that role.
    void onlyTheTopScreenIsShown()
    {
        nav->push(QStringLiteral("B"));
        QCOMPARE(nav->data(nav->index(0), Navigator::IsTopRole).toBool(), false);
        QCOMPARE(nav->data(nav->index(1), Navigator::IsTopRole).toBool(), true);
        nav->back();
        QCOMPARE(nav->data(nav->index(0), Navigator::IsTopRole).toBool(), true);
    }

    // The property map given to push is returned unchanged through PropertiesRole of the pushed
    // row.
    void screenPropertiesReachTheScreen()
    {
        nav->push(QStringLiteral("B"), {{QStringLiteral("title"), QStringLiteral("x")}});
        QCOMPARE(
            nav->data(nav->index(1), Navigator::PropertiesRole).toMap().value("title").toString(), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
