// The controller registry's rules, with a real navigator deciding ownership.
#include "core/controller_registry.h"
#include "core/navigator.h"
#include "core/notices.h"

#include "wait_for.h"

#include <QPointer>
#include <QTest>

namespace {

// Collects the onInit and onClose calls of every controller in the order they happen. It is global
// so controllers can write to it without a reference, and init clears it before each test.
struct Log
{
    QStringList events;
};
Log g_log;

// Logs under its own name, so tests can tell which of two instances of the same type was kept,
// initialised or closed.
class FirstController : public Controller
{
    Q_OBJECT
public:
    explicit FirstController(QString name = QStringLiteral("first"))
        : m_name(std::move(name))
    { }
    void onInit() override { g_log.events << m_name + QStringLiteral(":init"); }
    void onClose() override { g_log.events << m_name + QStringLiteral(":close"); }
    QString m_name;
};

// A second controller type. The registry keeps one entry per type, so it never collides with
// FirstController.
class SecondController : public Controller
{
    Q_OBJECT
public:
    void onInit() override { g_log.events << QStringLiteral("second:init"); }
    void onClose() override { g_log.events << QStringLiteral("second:close"); }
};

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerRegistry> registry;
    std::unique_ptr<Notices> notices;
    std::unique_ptr<Navigator> navigator;

    // A controller closed "after the frame" is closed at the event loop's next
    // turns; a few of them pass with nothing closed.
    static void expectNothingClosedYet() { expectQuietFor(100); }

private slots:
    // Clears the log first, so each test sees only its own events.
    void init()
    {
        g_log.events.clear();
        registry = std::make_unique<ControllerRegistry>(nullptr);
        notices = std::make_unique<Notices>(nullptr);
        navigator = std::make_unique<Navigator>(registry.get(), notices.get());
    }
    // Reverse order of creation: the navigator holds pointers to the notices and the registry, so
    // it must go before them.
    void cleanup()
    {
        navigator.reset();
        notices.reset();
        registry.reset();
    }

    // A second put of a type already registered returns the first instance, and the new one is
    // dropped without running its onInit. QTRY_VERIFY lets that drop finish on a later turn of the
    // event loop.
    void putRunsOnInitOnceAndKeepsTheFirstInstance()
    {
        auto *first = registry->put(new FirstController(QStringLiteral("a")));
        QPointer<FirstController> second = new FirstController(QStringLiteral("b"));
        QCOMPARE(registry->put(second.data()), first);
        QCOMPARE(g_log.events, QStringList {QStringLiteral("a:init")});
        QTRY_VERIFY(second.isNull()); // dropped without its onInit
        QCOMPARE(registry->find<FirstController>(), first);
    }

    // The factory does not run at registration. The first find runs it once and that controller's
    // onInit runs; later finds return the same pointer.
    void lazyFactoryRunsOnFirstLookUpOnly()
    {
        int made = 0;
        registry->lazyPut<FirstController>([&made] {
            ++made;
            return new FirstController;
        });
        QCOMPARE(made, 0);
        auto *c = registry->find<FirstController>();
        QCOMPARE(registry->find<FirstController>(), c);
        QCOMPARE(made, 1);
        QCOMPARE(g_log.events, QStringList {QStringLiteral("first:init")});
    }

    // A lazy registration for a type that already has an instance is ignored.
    void lazyPutOnRegisteredTypeHasNoEffect()
    {
        auto *c = registry->put(new FirstController);
        registry->lazyPut<FirstController>([] { return new FirstController(QStringLiteral("other")); });
        QCOMPARE(registry->find<FirstController>(), c);
    }

    // A put on a type with only a lazy entry makes the controller through the factory and returns
    // that one. The instance passed in never gets its onInit, so the log shows only "lazy:init".
    void putOnLazyEntryYieldsTheMadeController()
    {
        registry->lazyPut<FirstController>([] { return new FirstController(QStringLiteral("lazy")); });
        auto *yielded = registry->put(new FirstController(QStringLiteral("instance")));
        QCOMPARE(yielded->m_name, QStringLiteral("lazy"));
        QCOMPARE(g_log.events, QStringList {QStringLiteral("lazy:init")});
    }

    void lookingUpAnUnregisteredTypeYieldsNothing()
    {
        // ignoreMessage also makes the test fail if the critical message is never logged.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("no controller of type"));
        QVERIFY(registry->find<SecondController>() == nullptr);
    }

    // A controller belongs to the screen that is newest when it is made: here B, because the find
    // runs the factory while B is on top. The controller put before any screen existed belongs to
    // none and survives every pop.
    void controllerBelongsToTheNewestScreenAndLeavesWithIt()
    {
        navigator->registerScreen(QStringLiteral("A"), QUrl(QStringLiteral("qrc:/a.qml")));
        navigator->registerScreen(QStringLiteral("B"), QUrl(QStringLiteral("qrc:/b.qml")));
        auto *global = registry->put(new SecondController); // before any screen: never removed
        navigator->replaceAll(QStringLiteral("A"));
        navigator->push(QStringLiteral("B"));
        registry->lazyPut<FirstController>([] { return new FirstController; });
        QPointer<FirstController> owned = registry->find<FirstController>();
        // Popping B unregisters its controllers at once, lazy factory included, but their onClose
        // and deletion come only after the frame.
        navigator->back();
        QVERIFY(!registry->isRegistered<FirstController>()); // counts as removed at once...
        QVERIFY(!owned.isNull()); // ...and is closed after the frame
        QVERIFY(!g_log.events.contains(QStringLiteral("first:close")));
        // Its screen had no item: closed after the frame, then deleted.
        QTRY_COMPARE_WITH_TIMEOUT(g_log.events.count(QStringLiteral("first:close")), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(owned.isNull(), 10000);
        QVERIFY(!registry->isRegistered<FirstController>()); // lazy factory included
        QCOMPARE(registry->find<SecondController>(), global);
        QVERIFY(!g_log.events.contains(QStringLiteral("second:close")));
    }

    // Once a screen has reported its item through screenLoaded, the screen's controllers are
    // closed only after that item is destroyed, because the item's bindings may still read them.
    void aLeavingScreensControllerIsClosedOnlyAfterTheScreensItemIsGone()
    {
        navigator->registerScreen(QStringLiteral("A"), QUrl(QStringLiteral("qrc:/a.qml")));
        navigator->registerScreen(QStringLiteral("B"), QUrl(QStringLiteral("qrc:/b.qml")));
        navigator->replaceAll(QStringLiteral("A"));
        navigator->push(QStringLiteral("B"));
        auto *screenItem = new QObject; // what the window made for B
        // topScreenId is B's id here, since B was pushed last.
        navigator->screenLoaded(navigator->topScreenId(), screenItem);
        QPointer<FirstController> owned = registry->put(new FirstController);

        navigator->back();
        QVERIFY(!registry->isRegistered<FirstController>());
        expectNothingClosedYet(); // the item is still there: its bindings may still read the controller
        QVERIFY(!owned.isNull());
        QVERIFY(!g_log.events.contains(QStringLiteral("first:close")));

        // Destroying the item is what lets the close run and the controller be deleted.
        delete screenItem;
        QTRY_VERIFY(owned.isNull());
        QVERIFY(g_log.events.contains(QStringLiteral("first:close")));
    }

    void permanentControllerOutlivesItsScreen()
    {
        navigator->registerScreen(QStringLiteral("A"), QUrl(QStringLiteral("qrc:/a.qml")));
        navigator->registerScreen(QStringLiteral("B"), QUrl(QStringLiteral("qrc:/b.qml")));
        navigator->replaceAll(QStringLiteral("A"));
        navigator->push(QStringLiteral("B"));
        // The true argument makes the controller permanent: it stays registered and open after its
        // screen leaves.
        auto *c = registry->put(new FirstController, true);
        navigator->back();
        expectNothingClosedYet();
        QVERIFY(!g_log.events.contains(QStringLiteral("first:close")));
        QCOMPARE(registry->find<FirstController>(), c);
    }

    // The registration set runs whenever replaceAll is asked for FreshControllers, so each rebuild
    // re-registers the lazy factory. The second call, on the same kind, rebuilds the screen, and
    // the following find makes a new controller while the old one is closed after the frame.
    void replaceAllWithBindingMakesControllersAfresh()
    {
        navigator->registerScreen(QStringLiteral("Home"), QUrl(QStringLiteral("qrc:/home.qml")));
        navigator->setRegistrationSet(
            [this] { registry->lazyPut<FirstController>([] { return new FirstController; }); });
        navigator->replaceAll(QStringLiteral("Home"), {}, Navigator::FreshControllers);
        auto *old = registry->find<FirstController>();
        QCOMPARE(g_log.events, QStringList {QStringLiteral("first:init")});

        navigator->replaceAll(QStringLiteral("Home"), {}, Navigator::FreshControllers); // same kind: rebuilt
        auto *fresh = registry->find<FirstController>();
        QVERIFY(fresh != old);
        QCOMPARE(g_log.events, (QStringList {QStringLiteral("first:init"), QStringLiteral("first:init")}));
        // The old one is closed after the frame; the new registration stays.
        QTRY_COMPARE_WITH_TIMEOUT(g_log.events.size(), 3, 10000);
        QCOMPARE(g_log.events.last(), QStringLiteral("first:close"));
        QCOMPARE(registry->find<FirstController>(), fresh);
    }

    // The controller put while A is on top belongs to A. replace removes A, so the type is
    // unregistered at once; nothing registers it again, and the log ends with init followed by
    // close.
    void replaceWithoutBindingLeavesTheTypeUnregistered()
    {
        navigator->registerScreen(QStringLiteral("A"), QUrl(QStringLiteral("qrc:/a.qml")));
        navigator->registerScreen(QStringLiteral("B"), QUrl(QStringLiteral("qrc:/b.qml")));
        navigator->replaceAll(QStringLiteral("A"));
        registry->put(new FirstController);
        navigator->replace(QStringLiteral("B"));
        QVERIFY(!registry->isRegistered<FirstController>()); // counts as removed at once
        QTRY_COMPARE_WITH_TIMEOUT(g_log.events.size(), 2, 10000);
        QVERIFY(!registry->isRegistered<FirstController>());
        QCOMPARE(g_log.events.last(), QStringLiteral("first:close"));
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
