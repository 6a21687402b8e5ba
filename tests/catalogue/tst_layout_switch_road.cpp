// The class list switching between its grid and its list while the user moves
// back and forth, against the stand-in service in a real Qt Quick scene: failed
// and retried answers, an empty semester, cards opened in the list layout, and
// the window resized while cards animate in and while requests are on the way.
#include "client_scene.h"
#include "standin_process.h"
#include "test_probe.h"

#include "covers/image_cache.h"
#include "services/http/http_client.h"
#include "theme/fonts.h"
#include "wait_for.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

// A helper's failed check ends the test function that called it.
#define CHECKED(call)                                                                                                  \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TestLayoutSwitchRoad : public QObject
{
    Q_OBJECT

    StandinProcess standin {QString(), {QStringLiteral("--faults")}};
    std::unique_ptr<QTemporaryDir> clientDir;
    std::unique_ptr<ClientScene> scene;

    static constexpr QSize landscapeSize {1280, 800};
    static constexpr QSize portraitSize {560, 790};

    void startAtHome()
    {
        scene = std::make_unique<ClientScene>(standin.clientConfig(clientDir->path()));
        QVERIFY(scene->ready());
        // Keys go to the active window only.
        scene->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(scene->window()));
        resizeTo(landscapeSize);
        scene->navigator().replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
    }
    // The next legacy action (the class list, or a class's books) answers like this.
    void failNextAction(const QJsonObject &answer)
    {
        QJsonObject body = answer;
        body.insert(QStringLiteral("path"), QStringLiteral("/new-api/App.php"));
        body.insert(QStringLiteral("count"), 1);
        QVERIFY(standin.postJson(QStringLiteral("/dev/faults"), body));
    }
    QList<QQuickItem *> classCards() const { return scene->items(QStringLiteral("classCard")); }
    QQuickItem *cardAt(int position) const
    {
        for (QQuickItem *card : classCards()) {
            if (card->property("position").toInt() == position)
                return card;
        }
        return nullptr;
    }
    QString topRoute() { return scene->navigator().topRoute(); }
    // A class list or a class's books asked for and not yet answered.
    static bool legacyActionOnTheWay()
    {
        const QList<QNetworkReply *> replies
            = HttpClient::network()->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        return std::any_of(replies.cbegin(), replies.cend(), [](QNetworkReply *reply) {
            return reply->isRunning() && reply->url().path() == QLatin1String("/new-api/App.php");
        });
    }
    // The names a screen reader reads from the window now, as an assistive
    // technology walks it while the user goes on.
    QStringList accessibleNames() const
    {
        QStringList names;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || !node->isValid() || depth > 60)
                return;
            if (!node->state().invisible)
                names.append(node->text(QAccessible::Name));
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(scene->window()), 0);
        return names;
    }
    // Each step of the user's is followed by a screen reader reading the window.
    void press(Qt::Key key)
    {
        QTest::keyClick(scene->window(), key);
        accessibleNames();
    }
    void tap(QQuickItem *target)
    {
        scene->tap(target);
        accessibleNames();
    }
    void resizeTo(const QSize &size)
    {
        scene->window()->resize(size);
        accessibleNames();
    }
    // The app bar's back arrow of the top screen.
    bool tapBackArrow()
    {
        const QList<QQuickItem *> arrows
            = ClientScene::findAll(scene->topScreen(), [](QQuickItem *i) { return i->inherits("QQuickToolButton"); });
        if (arrows.isEmpty())
            return false;
        tap(arrows.constFirst());
        return true;
    }
    // Gives the card the focus and turns the window, which takes the card's
    // shape away: the focus must land on something shown.
    void turnWithTheFocusOn(QQuickItem *card, const QSize &size)
    {
        QPointer<QQuickItem> focused = card;
        focused->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasActiveFocus());
        resizeTo(size);
        QTRY_VERIFY(!focused || !focused->isVisible());
        QQuickItem *focus = scene->window()->activeFocusItem();
        QVERIFY(focus);
        QVERIFY2(focus->isVisible(), focus->metaObject()->className());
    }
    // The home screen with the class list in the layout that fits the window.
    void verifyHomeShowsClasses(bool landscape)
    {
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen"), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(
            scene->item(landscape ? QStringLiteral("classesGrid") : QStringLiteral("classesList")), 30000);
        QVERIFY(!scene->item(landscape ? QStringLiteral("classesList") : QStringLiteral("classesGrid")));
        QTRY_VERIFY_WITH_TIMEOUT(cardAt(0), 30000);
        QCOMPARE(cardAt(0)->property("title").toString(), QStringLiteral("الصف الأول"));
        QTRY_VERIFY_WITH_TIMEOUT(accessibleNames().contains(QStringLiteral("الصف الأول")), 30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadPackagedFonts());
        QAccessible::setActive(true);
        QVERIFY2(standin.start(), qPrintable(standin.error()));
    }

    void init()
    {
        standin.postJson(QStringLiteral("/dev/faults"), {{QStringLiteral("clear"), true}});
        clientDir = std::make_unique<QTemporaryDir>();
        TestProbe::resetImageCache();
    }

    void cleanup()
    {
        scene.reset();
        TestProbe::resetImageCache();
    }

    // Failures and retries on the way to an empty semester, back home, then
    // the list layout: its cards open their own class, and the grid comes back.
    void failuresEmptySemesterThenListCardsAndBack()
    {
        CHECKED(failNextAction({{"status", 500}, {"body", "boom"}})); // the class list
        CHECKED(startAtHome());
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("classesRetry")), 30000);
        tap(scene->item(QStringLiteral("classesRetry")));
        CHECKED(verifyHomeShowsClasses(true));

        CHECKED(failNextAction({{"status", 503}, {"body", "down"}})); // الصف السادس's books
        QTRY_VERIFY_WITH_TIMEOUT(cardAt(5), 30000);
        tap(cardAt(5));
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("booksRetry")), 30000);
        tap(scene->item(QStringLiteral("booksRetry")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard1")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard1"))->opacity(), 1.0, 30000);
        tap(scene->item(QStringLiteral("semesterCard1"))); // its second semester has no books
        QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
        QTRY_VERIFY(scene->item(QStringLiteral("noBooks")));

        QVERIFY(tapBackArrow());
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QVERIFY(tapBackArrow());
        CHECKED(verifyHomeShowsClasses(true));
        QCOMPARE(scene->navigator().depth(), 1);

        resizeTo(portraitSize);
        CHECKED(verifyHomeShowsClasses(false));
        QTRY_COMPARE_WITH_TIMEOUT(cardAt(0)->parentItem()->opacity(), 1.0, 30000);
        tap(cardAt(0));
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        // The card's own class: its title in the bar, its books asked for.
        QTRY_VERIFY(scene->itemWithText(QStringLiteral("الصف الأول"), scene->topScreen()));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard0")), 30000);
        QVERIFY(!scene->item(QStringLiteral("booksRetry")));

        press(Qt::Key_Escape);
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
        press(Qt::Key_Escape); // nothing under home: it stays
        expectQuietFor(100);
        QCOMPARE(scene->navigator().routes(), QStringList {QStringLiteral("/HomeScreen")});

        resizeTo(landscapeSize);
        CHECKED(verifyHomeShowsClasses(true));
        QCOMPARE(classCards().size(), 7);
    }

    // Turning the window takes the focused card away with its shape: the focus
    // stays on something shown, on the home tab and on a class's books.
    void focusStaysOnShownItemsWhenTheWindowTurns()
    {
        CHECKED(startAtHome());
        CHECKED(verifyHomeShowsClasses(true));
        CHECKED(turnWithTheFocusOn(cardAt(0), portraitSize));
        CHECKED(verifyHomeShowsClasses(false));

        QTRY_COMPARE_WITH_TIMEOUT(cardAt(0)->parentItem()->opacity(), 1.0, 30000);
        tap(cardAt(0));
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard0")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard0"))->opacity(), 1.0, 30000);
        resizeTo(landscapeSize);
        tap(scene->item(QStringLiteral("semesterCard0")));
        QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("bookCard")), 30000);
        CHECKED(turnWithTheFocusOn(scene->item(QStringLiteral("bookCard")), portraitSize));
        QTRY_VERIFY(scene->item(QStringLiteral("bookCard")));
    }

    // The same cycle over and over without waiting for animations or answers:
    // resizes right after a tap, while a class's books are on the way (and
    // arrive after their screen has gone), and while the list's cards fade in.
    void quickCyclesWhileCardsAnimateAndAnswersArrive()
    {
        // The class list fails, and its retry is answered late while the window changes shape.
        CHECKED(failNextAction({{"status", 500}, {"body", "boom"}}));
        CHECKED(startAtHome());
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("classesRetry")), 30000);
        CHECKED(failNextAction({{"delay", 400}}));
        tap(scene->item(QStringLiteral("classesRetry")));
        resizeTo(portraitSize);
        QTest::qWait(50); // on purpose: the next resize comes a few frames later, not once this one has settled
        resizeTo(landscapeSize);
        resizeTo(portraitSize);
        CHECKED(verifyHomeShowsClasses(false));
        resizeTo(landscapeSize);
        CHECKED(verifyHomeShowsClasses(true));
        for (int round = 0; round < 12; ++round) {
            const bool slowAnswer = round % 3 == 1;
            if (slowAnswer)
                CHECKED(failNextAction({{"delay", 400}})); // the class's books come late
            if (round % 4 == 3)
                CHECKED(failNextAction({{"status", 500}, {"body", "boom"}}));

            resizeTo(portraitSize);
            QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("classesList")), 30000);
            const int position = round % 4; // the cards the list shows without scrolling
            QTRY_VERIFY_WITH_TIMEOUT(cardAt(position), 30000);
            if (round % 2 == 0)
                QTest::qWait(round * 15); // on purpose: at varied points of the cards' fade-in
            tap(cardAt(position));
            switch (round % 4) {
            case 0: // resized at once, the semester screen just pushed
                resizeTo(landscapeSize);
                press(Qt::Key_Escape);
                break;
            case 1: // back while the books are on the way, then resized
                QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
                press(Qt::Key_Escape);
                press(Qt::Key_Escape);
                resizeTo(landscapeSize);
                break;
            case 2: // into a semester, back twice, resized during the list's fade-in
                QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
                QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard1")), 30000);
                tap(scene->item(QStringLiteral("semesterCard1")));
                QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
                press(Qt::Key_Escape);
                press(Qt::Key_Escape);
                press(Qt::Key_Escape);
                QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
                resizeTo(landscapeSize);
                break;
            case 3: // a failed answer, then back and resized twice in a row
                QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
                press(Qt::Key_Escape);
                resizeTo(landscapeSize);
                resizeTo(portraitSize);
                resizeTo(landscapeSize);
                break;
            }
            QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("/HomeScreen"), 30000);
            CHECKED(verifyHomeShowsClasses(true));
            QCOMPARE(scene->navigator().depth(), 1);
        }
        // Whatever answers were still on the way have arrived; the list still works.
        QTRY_VERIFY_WITH_TIMEOUT(!legacyActionOnTheWay(), 30000);
        CHECKED(verifyHomeShowsClasses(true));
        QCOMPARE(classCards().size(), 7);
        resizeTo(portraitSize);
        CHECKED(verifyHomeShowsClasses(false));
        tap(cardAt(1));
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY(scene->itemWithText(QStringLiteral("الصف الثاني"), scene->topScreen()));
    }

    // A window edge dragged back and forth across the shape where grid and list
    // swap, frame by frame, while the cards fade in and a card is opened.
    void edgeDraggedAcrossTheSwapWhileCardsFadeIn()
    {
        CHECKED(startAtHome());
        CHECKED(verifyHomeShowsClasses(true));
        const auto drag = [&](int fromWidth, int toWidth, int height) {
            const int step = fromWidth < toWidth ? 12 : -12;
            for (int width = fromWidth; step > 0 ? width <= toWidth : width >= toWidth; width += step) {
                scene->window()->resize(width, height);
                QTest::qWait(width % 3); // on purpose: some sizes are drawn, some are not
                if (width % 5 == 0)
                    accessibleNames();
            }
        };
        for (int round = 0; round < 4; ++round) {
            drag(landscapeSize.width(), portraitSize.width(), portraitSize.height());
            drag(portraitSize.width(), 760, portraitSize.height()); // across and back over the swap
            drag(760, portraitSize.width(), portraitSize.height());
            QTRY_VERIFY_WITH_TIMEOUT(cardAt(round), 30000);
            tap(cardAt(round));
            QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
            drag(portraitSize.width(), landscapeSize.width(), landscapeSize.height());
            press(Qt::Key_Escape);
            press(Qt::Key_Escape);
            QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
            drag(landscapeSize.width(), portraitSize.width(), portraitSize.height());
            drag(portraitSize.width(), landscapeSize.width(), landscapeSize.height());
            CHECKED(verifyHomeShowsClasses(true));
        }
    }
};

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestLayoutSwitchRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_layout_switch_road.moc"
