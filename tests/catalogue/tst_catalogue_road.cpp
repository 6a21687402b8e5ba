// The catalogue against the stand-in service in a real Qt Quick scene: from a
// signed-in start to a page of a book, the class list's layouts and failures,
// the semesters, the class books and the covers' cache.
#include "client_scene.h"
#include "client_window.h"
#include "loopback_server.h"
#include "standin_process.h"
#include "test_probe.h"
#include "wait_for.h"

#include "covers/image_cache.h"
#include "models/class_card.h"
#include "services/session/local_storage.h"
#include "settings/device_id.h"
#include "theme/fonts.h"
#include "webview/web_view_window.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "web_view_script.h"

// Pulls in the statically linked QML plugin so that its module's types are registered before any
// scene loads its screens.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// The first open book window, or null while none is open, because QList::value returns a default
// value for an index out of range. Tests poll it after a tap until the window appears.
WebViewWindow *bookWindow()
{
    return webWindows().value(0);
}

// Every open book window. cleanup closes each one so that the next test starts without them, and
// the size of this list shows that each tap on a book adds one window.
QList<WebViewWindow *> bookWindows()
{
    return webWindows();
}

} // namespace

// The standin process starts once in initTestCase and is shared by every test. Its counters for
// requests, pushes and cover downloads therefore accumulate across tests, so tests record a value
// first and compare differences. For each test, init gives a fresh client directory, clears fault
// rules and resets the image cache, startClient builds the scene, and cleanup closes book windows
// and destroys the scene.
class TestCatalogueRoad : public QObject
{
    Q_OBJECT

    StandinProcess standin {QString(), {QStringLiteral("--faults")}};
    // Recreated in init for each test, so the client's storage starts empty. Within one test it
    // survives scene.reset, which is what lets a second run of the client find its disk cache.
    std::unique_ptr<QTemporaryDir> clientDir;
    // Built by startClient and destroyed in cleanup or by an explicit reset. Destroying it tears
    // down the client's window and screens.
    std::unique_ptr<ClientScene> scene;

    // Builds the client scene from the standin's configuration, rooted at this test's temporary
    // directory. A failed QVERIFY here records the failure and returns from this helper only.
    void startClient()
    {
        scene = std::make_unique<ClientScene>(standin.clientConfig(clientDir->path()));
        QVERIFY(scene->ready());
    }
    // Home as the splash leaves it for an active account: all screens replaced, a fresh registration set.
    void openHome()
    {
        // FreshControllers makes each call build new controllers, so every openHome loads the
        // classes again. replacingTheHomeScreenLoadsTheClassesAgain relies on this.
        scene->navigator().replaceAll(QStringLiteral("HomeScreen"), {}, Navigator::FreshControllers);
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
    }
    // Queried afresh on each call, because switching between the grid and the list recreates the
    // cards.
    QList<QQuickItem *> classCards() const { return scene->items(QStringLiteral("classCard")); }
    // Gives -1 when the stats endpoint answers with an empty object, and otherwise the number of
    // recorded pushes.
    int pushes() const { return standin.getJson(QStringLiteral("/dev/stats")).isEmpty() ? -1 : pushCount(); }
    // Performs a blocking GET of the push record. QSignalSpy::wait runs a local event loop for up
    // to 5 s until the reply finishes. It accepts either a bare JSON array or an object holding a
    // "data" array. For example, {"data":[{},{}]} gives 2, and a body that is neither gives 0.
    int pushCount() const
    {
        QNetworkAccessManager nam;
        // deleteLater only schedules deletion for a later turn of the event loop, so readAll
        // inside the lambda still reads a live reply.
        const QByteArray body = [&] {
            QNetworkReply *reply = nam.get(QNetworkRequest(standin.serviceUrl(QStringLiteral("/dev/pushes"))));
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(5000);
            reply->deleteLater();
            return reply->readAll();
        }();
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        return int(doc.isArray() ? doc.array().size() : doc.object().value(QStringLiteral("data")).toArray().size());
    }
    // Fetches the same push record, reads it as a top-level array, and returns its last entry. Its
    // fields "platform", "uuid" and "model" are then checked by the failure test.
    QJsonObject lastPush() const
    {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(standin.serviceUrl(QStringLiteral("/dev/pushes"))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).array().last().toObject();
    }
    // The count of requests the standin has received on the legacy endpoint. Tests take it before
    // an action and compare it after, to prove that a request was made or that none was.
    int legacyRequests() const { return standin.requestCount(QStringLiteral("/new-api/App.php")); }
    // The next legacy request (with action: the next of that action) answers so.
    void fault(const QJsonObject &answer, const QString &action = {})
    {
        // Builds a one-shot fault rule from the given answer. "path" limits the rule to the legacy
        // endpoint, and "body_contains" (when an action is given) limits it to requests whose body
        // contains that action name. Without an action, the rule hits whichever legacy request
        // comes next.
        QJsonObject body = answer;
        body.insert(QStringLiteral("path"), QStringLiteral("/new-api/App.php"));
        if (!action.isEmpty())
            body.insert(QStringLiteral("body_contains"), action);
        // A count of 1 spends the rule on its first match, which is why a retry after the fault
        // succeeds.
        body.insert(QStringLiteral("count"), 1);
        QVERIFY(standin.postJson(QStringLiteral("/dev/faults"), body));
    }
    // Taps the class with this position, then the semester, and waits for its books.
    void openBooks(int classIndex, int semesterIndex)
    {
        // Waits until the card at classIndex exists; for example, index 5 needs at least six
        // cards.
        QTRY_VERIFY_WITH_TIMEOUT(classCards().size() > classIndex, 10000);
        scene->tap(classCards().at(classIndex));
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        // Semester cards are created after the books answer arrives, so the card is awaited before
        // it is looked up.
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard%1").arg(semesterIndex)), 10000);
        QQuickItem *card = scene->item(QStringLiteral("semesterCard%1").arg(semesterIndex));
        // Waits until the card's opacity reaches 1.0, so any appearance animation has ended before
        // the tap.
        QTRY_COMPARE(card->opacity(), 1.0);
        scene->tap(card);
        QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
    }
    // Walks the accessibility tree from the window and collects the role and name of every node
    // not marked invisible. Depth is capped at 60 to bound the recursion. Returns true only for an
    // exact role and name pair. std::function is used so the lambda can call itself.
    bool hasAccessible(QAccessible::Role role, const QString &name) const
    {
        QList<QPair<QAccessible::Role, QString>> nodes;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || depth > 60)
                return;
            if (!node->state().invisible)
                nodes.append({node->role(), node->text(QAccessible::Name)});
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(scene->window()), 0);
        return nodes.contains({role, name});
    }
    QList<QQuickItem *> covers() const { return scene->items(QStringLiteral("cover")); }
    // What the screens above home are made of: their items and controllers.
    QList<QPointer<QObject>> screensAboveHome() const
    {
        QList<QPointer<QObject>> parts;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            const QString name = item->objectName();
            if (name.startsWith(QLatin1String("screen:")) && name != QLatin1String("screen:HomeScreen")) {
                parts << item;
                if (auto *screen = item->property("item").value<QObject *>()) {
                    parts << screen;
                    if (auto *controller = screen->property("controller").value<QObject *>())
                        parts << controller;
                }
                // Returns without descending, so items inside a matched screen are not visited.
                return;
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(scene->window()->contentItem());
        return parts;
    }
    // Matches by class-name prefix because QML-defined types carry generated class names that
    // start with their type name. Only the top screen is searched.
    QList<QQuickItem *> portraitCards() const
    {
        return ClientScene::findAll(scene->topScreen(), [](QQuickItem *i) {
            return QString::fromLatin1(i->metaObject()->className()).startsWith(QLatin1String("PortraitBookItem"));
        });
    }
    // Returns false on an empty list, so polling cannot pass before any cover exists.
    bool allCoversLoaded() const
    {
        const QList<QQuickItem *> all = covers();
        return !all.isEmpty() && std::all_of(all.cbegin(), all.cend(), [](QQuickItem *c) {
            return c->property("status").toString() == QLatin1String("loaded");
        });
    }

private slots:
    // Packaged fonts are loaded so that text layout is the same on every machine. Accessibility is
    // activated so that queryAccessibleInterface and hasAccessible find interfaces. The standin is
    // started once, and its error text is reported if it fails.
    void initTestCase()
    {
        QVERIFY(loadPackagedFonts());
        QAccessible::setActive(true);
        QVERIFY2(standin.start(), qPrintable(standin.error()));
    }

    void init()
    {
        // Clears any fault rule the previous test left unspent, so it cannot hit this test's first
        // request.
        standin.postJson(QStringLiteral("/dev/faults"), {{QStringLiteral("clear"), true}});
        clientDir = std::make_unique<QTemporaryDir>();
        TestProbe::resetImageCache();
    }

    // Book windows are closed before the scene is destroyed, and the image cache is reset so that
    // covers held in memory do not carry over to the next test.
    void cleanup()
    {
        for (WebViewWindow *w : bookWindows())
            w->close();
        scene.reset();
        TestProbe::resetImageCache();
    }

    void typicalRoadFromSignedInStartToAPageOfABook()
    {
        // The standin issues a token for this account. Writing it together with the login flag
        // before startUi makes the splash treat the account as already signed in.
        const QString token = standin.signIn(QStringLiteral("active@example.com"));
        QVERIFY(!token.isEmpty());
        startClient();
        bool stored = false;
        LocalStorage::setValue(SessionStore::tokenKey, token);
        LocalStorage::setValue(SessionStore::isLoginKey, true, [&](bool ok) { stored = ok; });
        // The flag is written asynchronously; waiting for the callback ensures it is stored before
        // the UI starts and reads it.
        QTRY_VERIFY(stored);
        scene->context().startUi();
        QVERIFY(scene->waitForScreen(QStringLiteral("SplashScreen")));
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen"), 15000));
        // A route list holding only the home screen shows that the splash replaced itself rather
        // than pushing home on top.
        QCOMPARE(scene->navigator().routes(), QStringList {QStringLiteral("/HomeScreen")});

        // The classes as cards, in a three-column grid (the window is wider than high).
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        // The grid, not the list, appears while the window is wider than high.
        QVERIFY(scene->item(QStringLiteral("classesGrid")));
        QCOMPARE(classCards().first()->property("title").toString(), QStringLiteral("الصف الأول"));
        // Chromium is not started by the main window.
        QCOMPARE(webEngineProcesses(), 0);

        // Opens the first class's first semester.
        openBooks(0, 0);
        QVERIFY(scene->itemWithText(QStringLiteral(" كتب الفصل الأول")));
        // Waits until every cover has loaded before reading the cards.
        QTRY_VERIFY_WITH_TIMEOUT(allCoversLoaded(), 10000);
        const QList<QQuickItem *> cards = scene->items(QStringLiteral("bookCard"));
        QVERIFY(cards.size() >= 3);
        // The first demo book has a title but no name: the landscape card shows the title.
        QCOMPARE(cards.first()->property("displayText").toString(), QStringLiteral("اللغة العربية - الصف الأول"));

        scene->tap(cards.first());
        QTRY_VERIFY_WITH_TIMEOUT(bookWindow(), 10000);
        WebViewWindow *book = bookWindow();
        // The spy is attached to the window found by the poll, and loadFinished is then awaited
        // for up to 20 s.
        QSignalSpy loaded(book, &WebViewWindow::loadFinished);
        QVERIFY(loaded.wait(20000));
        // The main window's size within its screen, titled by the book.
        QCOMPARE(book->window()->size(), scene->window()->size().boundedTo(scene->window()->screen()->availableSize()));
        QCOMPARE(book->window()->title(), QStringLiteral("اللغة العربية - الصف الأول — RUVO"));
        QVERIFY(webEngineProcesses() > 0);
        // The page served by the standin writes the context it received into an element; it is
        // parsed as JSON to check the platform and appearance the client passed.
        const QJsonObject context = QJsonDocument::fromJson(
            evaluate(book, QStringLiteral("document.getElementById('context').textContent")).toString().toUtf8())
                                        .object();
        QCOMPARE(context.value(QStringLiteral("platform")).toString(), QStringLiteral("Desktop"));
        QCOMPARE(context.value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
        QCOMPARE(evaluate(book, QStringLiteral("document.getElementById('prompt').textContent")).toString(),
            QStringLiteral("initial prompt"));
        QCOMPARE(evaluate(book, QStringLiteral("location.href")).toString(), standin.serviceUrl("/books/1").toString());

        // Each tap opens one more window; the main window stays usable.
        scene->tap(cards.first());
        // The second tap on the same card gives a second window rather than reusing the first.
        QTRY_COMPARE(bookWindows().size(), 2);
        QCOMPARE(scene->navigator().topRoute(), QStringLiteral("/ClassBooksScreen"));
    }

    void classesFollowTheShapeOfTheirArea()
    {
        startClient();
        openHome();
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        const int requestsAfterLoad = legacyRequests();
        // Sorted by their "position" property, because item order in the scene need not follow the
        // data order.
        QList<QQuickItem *> cards = classCards();
        std::sort(cards.begin(), cards.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->property("position").toInt() < b->property("position").toInt();
        });
        QList<qreal> rows;
        for (QQuickItem *card : cards) {
            const qreal y = card->mapToScene({0, 0}).y();
            // After sorting, a card whose y differs from the last recorded row starts a new row.
            // Seven cards in three columns give rows of 3, 3 and 1.
            if (rows.isEmpty() || !qFuzzyCompare(rows.constLast(), y))
                rows.append(y);
        }
        QCOMPARE(rows.size(), 3);
        const auto inRow = [&](qreal y) {
            return std::count_if(cards.cbegin(), cards.cend(), [&](QQuickItem *c) {
                return qFuzzyCompare(c->mapToScene({0, 0}).y(), y);
            });
        };
        QCOMPARE(inRow(rows[0]), 3);
        QCOMPARE(inRow(rows[1]), 3);
        QCOMPARE(inRow(rows[2]), 1);
        // Right to left: the first card at the right; twice as wide as high.
        QVERIFY(cards[0]->mapToScene({0, 0}).x() > cards[1]->mapToScene({0, 0}).x());
        // Compared after rounding, so fractional layout sizes do not fail the two-to-one ratio.
        QCOMPARE(qRound(cards[0]->width()), qRound(2 * cards[0]->height()));
        // Card colours by position: square then band, swapped on odd positions.
        const auto colourOf = [&](QQuickItem *card, const char *name) {
            return scene->item(QString::fromLatin1(name), card)->property("color").value<QColor>();
        };
        // Positions 0 and 2 share one order of the two colours, and position 1 has them swapped.
        QCOMPARE(colourOf(cards[0], "classSquare"), QColor(0x82, 0x44, 0x8C));
        QCOMPARE(colourOf(cards[0], "classBand"), QColor(0xAF, 0x4F, 0x98));
        QCOMPARE(colourOf(cards[1], "classSquare"), QColor(0xAF, 0x4F, 0x98));
        QCOMPARE(colourOf(cards[1], "classBand"), QColor(0x82, 0x44, 0x8C));
        QCOMPARE(colourOf(cards[2], "classSquare"), QColor(0x82, 0x44, 0x8C));

        // Narrower than high: the list, without a new request.
        scene->window()->resize(600, 900);
        QTRY_VERIFY(scene->item(QStringLiteral("classesList")));
        QVERIFY(!scene->item(QStringLiteral("classesGrid")));
        QTRY_VERIFY(!classCards().isEmpty());
        // In the list, each card spans the full width of the list.
        QCOMPARE(classCards().first()->width(), scene->item(QStringLiteral("classesList"))->width());
        scene->window()->resize(1280, 800);
        QTRY_VERIFY(scene->item(QStringLiteral("classesGrid")));
        // Waits 200 ms so that any request caused by the change of shape would have arrived before
        // the count is compared.
        expectQuietFor(200); // no request follows the change of shape
        QCOMPARE(legacyRequests(), requestsAfterLoad);
    }

    void failedClassListSaysSoAndRetries_data()
    {
        // Each row gives the status and body of a faulted answer plus the message expected on
        // screen. The empty object selects the unreachable-server case instead.
        QTest::addColumn<QJsonObject>("failure"); // empty: the server cannot be reached
        QTest::addColumn<QString>("message");
        const QString noAnswer = QStringLiteral("تعذر تحميل البيانات من الخادم. أعد المحاولة بعد قليل.");
        QTest::newRow("status 500") << QJsonObject {{"status", 500}, {"body", "boom"}} << noAnswer;
        QTest::newRow("not JSON") << QJsonObject {{"status", 200}, {"body", "<html>"}} << noAnswer;
        QTest::newRow("unreachable") << QJsonObject {}
                                     << QStringLiteral(
                                            "تعذر الاتصال بالخادم. تحقق من اتصالك بالإنترنت ثم أعد المحاولة.");
        // One readable class followed by one with a numeric id and no title. The whole list is
        // expected to fail with the no-answer message, not to show the readable class.
        QTest::newRow("unreadable class") << QJsonObject {{"status", 200},
            {"body",
                QJsonObject {{"status", "success"},
                    {"classes", QJsonArray {QJsonObject {{"id", "1"}, {"title", "أ"}}, QJsonObject {{"id", 7}}}}}}}
                                          << noAnswer;
        // A well-formed answer whose status is "failed" shows its own message rather than the
        // no-answer one.
        QTest::newRow("refused status") << QJsonObject {{"status", 200}, {"body", QJsonObject {{"status", "failed"}}}}
                                        << QStringLiteral("لا توجد صفوف متاحة حالياً.");
    }
    void failedClassListSaysSoAndRetries()
    {
        QFETCH(QJsonObject, failure);
        QFETCH(QString, message);
        // Taken before the client starts, because pushes accumulate on the shared standin.
        const int pushesBefore = pushCount();
        startClient();
        // The current configuration is kept so the good endpoint can be restored before the retry.
        const AppConfig good = AppConfig::current();
        if (failure.isEmpty()) { // nothing listens on port 9 of this machine
            AppConfig unreachable = good;
            unreachable.legacyUrl = QUrl(QStringLiteral("http://127.0.0.1:9/new-api/App.php"));
            AppConfig::setCurrent(unreachable);
        } else {
            // "RegPush" goes out beside it, on a connection of its own.
            fault(failure, QStringLiteral("ListClasses"));
        }
        openHome();
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("classesRetry")), 10000);
        QCOMPARE(scene->item(QStringLiteral("classesMessageText"))->property("text").toString(), message);
        // Passes when the layout is absent, or when it exists but holds no cards.
        QVERIFY(!scene->item(QStringLiteral("classesLayout")) || classCards().isEmpty());
        // In the unreachable case the registration went to the closed port too, so the push count
        // is expected not to rise.
        if (failure.isEmpty()) {
            AppConfig::setCurrent(good);
        } else {
            // "RegPush" went once, the class list failing or not, with this machine's identifier.
            QTRY_COMPARE(pushCount(), pushesBefore + 1);
            const QJsonObject push = lastPush();
            // The registration names its platform as "ios", carries the identifier DeviceId::read
            // returns, and sends a null model.
            QCOMPARE(push.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
            QCOMPARE(push.value(QStringLiteral("uuid")).toString(), DeviceId::read());
            QVERIFY(push.value(QStringLiteral("model")).isNull());
        }

        scene->tap(scene->item(QStringLiteral("classesRetry")));
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        QVERIFY(!scene->item(QStringLiteral("classesMessage")));
        expectQuietFor(200); // no "RegPush" follows the retry
        // The expected counts are pushesBefore + 0 when unreachable and pushesBefore + 1
        // otherwise. In both cases the retry adds nothing.
        QCOMPARE(pushCount(), pushesBefore + (failure.isEmpty() ? 0 : 1)); // a retry does not register again
    }

    void semestersAndTheirBooks()
    {
        // Read before the client starts, so the two requests made on opening home can be counted
        // exactly.
        const int base = legacyRequests();
        startClient();
        openHome();
        QTRY_COMPARE(legacyRequests(), base + 2); // "ListClasses" and "RegPush"
        const int before = legacyRequests();
        // Opens the sixth class (index 5) at its second semester (index 1).
        openBooks(5, 1); // الصف السادس has no books in its second semester
        QVERIFY(scene->itemWithText(QStringLiteral(" كتب الفصل الثاني")));
        QVERIFY(scene->item(QStringLiteral("noBooks")));
        QVERIFY(scene->itemWithText(QStringLiteral("لا توجد كتب بهذا الفصل!")));
        QVERIFY(scene->items(QStringLiteral("bookCard")).isEmpty());

        // The other semester comes from the same answer: no new request.
        scene->navigator().back();
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        scene->tap(scene->item(QStringLiteral("semesterCard0")));
        QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
        QTRY_VERIFY(!scene->items(QStringLiteral("bookCard")).isEmpty());
        // before + 1: the single books request made when the class was opened served both
        // semesters.
        QCOMPARE(legacyRequests(), before + 1);

        // Five or more books in landscape: four to a row, square cards.
        const QList<QQuickItem *> cards = scene->items(QStringLiteral("bookCard"));
        // Rounded width and height are equal, so the landscape book cards are square.
        QCOMPARE(qRound(cards.first()->width()), qRound(cards.first()->height()));
        // The row check runs only with five or more books, since fewer cannot fill a row of four.
        if (cards.size() >= 5) {
            const qreal y0 = cards[0]->mapToScene({0, 0}).y();
            QCOMPARE(std::count_if(cards.cbegin(), cards.cend(),
                         [&](QQuickItem *c) {
                             return qFuzzyCompare(c->mapToScene({0, 0}).y(), y0);
                         }),
                4);
        }

        // Portrait: two columns of portrait cards.
        scene->window()->resize(600, 900);
        QTRY_VERIFY(!portraitCards().isEmpty());
        QQuickItem *portrait = portraitCards().first();
        // The width-to-height ratio times 100, rounded, is 85; a 170 by 200 card, for example,
        // gives 85.
        QCOMPARE(qRound(portrait->width() / (portrait->height()) * 100), 85);
    }

    // In a window taller than wide the book cards are portrait ones, and a
    // press opens the book's window as in the landscape grid. The first demo
    // book has no name: its card shows its title.
    void portraitCardOpensTheBookWindow()
    {
        startClient();
        openHome();
        // 960 by 1080 is taller than wide, so the books screen uses portrait cards.
        scene->window()->resize(960, 1080);
        openBooks(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!portraitCards().isEmpty(), 10000);
        QQuickItem *first = portraitCards().first();
        const QString title = QStringLiteral("اللغة العربية - الصف الأول");
        QVERIFY(
            findItem(first, [&](QQuickItem *i) { return i->property("text").toString() == title && i->isVisible(); }));
        // The card's accessible name is the same text as its visible title.
        QCOMPARE(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name), title);
        // Waits for the card to be fully shown before tapping it.
        QTRY_COMPARE(first->opacity(), 1.0);

        scene->tap(first);
        QTRY_VERIFY_WITH_TIMEOUT(bookWindow(), 10000);
        WebViewWindow *book = bookWindow();
        QSignalSpy loaded(book, &WebViewWindow::loadFinished);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(evaluate(book, QStringLiteral("location.href")).toString(), standin.serviceUrl("/books/1").toString());
        QCOMPARE(scene->navigator().topRoute(), QStringLiteral("/ClassBooksScreen"));
    }

    // A class title or a book name that holds markup is shown as the text it
    // is: nothing is drawn from it and nothing is fetched for it.
    void markupFromTheServiceIsShownAsText_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("class title") << "class";
        QTest::newRow("book name") << "book";
    }
    void markupFromTheServiceIsShownAsText()
    {
        QFETCH(QString, where);
        // A local server that records every request made to it. The markup embeds an image
        // pointing at it, so if the markup were rendered as rich text the image would be fetched
        // and recorded.
        LoopbackServer tracker;
        tracker.route("/track.png", LoopbackServer::Reply(200, "x", "image/png"));
        const QString markup = QStringLiteral("<img src=\"%1\"><b>الصف</b>").arg(tracker.url("/track.png").toString());
        startClient();
        QQuickItem *card = nullptr;
        if (where == QLatin1String("class")) {
            // Replaces the class list answer with one class whose title is the markup.
            fault({{"status", 200},
                {"body",
                    QJsonObject {{"status", "success"},
                        {"classes", QJsonArray {QJsonObject {{"id", "1"}, {"title", markup}}}}}}});
            openHome();
            QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 1, 10000);
            card = classCards().first();
        } else {
            openHome();
            QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
            // The fault is set only after the classes have loaded, so it hits the books request
            // made when the class opens. The cover is left empty so no cover is fetched.
            const QJsonObject book {{"id", "1"}, {"url", standin.serviceUrl("/books/1").toString()}, {"name", markup},
                {"title", markup}, {"img", ""}};
            fault({{"status", 200},
                {"body",
                    QJsonObject {{"status", "success"},
                        {"data", QJsonObject {{"first", QJsonArray {book}}, {"second", QJsonArray {}}}}}}});
            openBooks(0, 0);
            QTRY_COMPARE_WITH_TIMEOUT(scene->items(QStringLiteral("bookCard")).size(), 1, 10000);
            card = scene->items(QStringLiteral("bookCard")).first();
        }
        QQuickItem *shown
            = findItem(card, [&](QQuickItem *i) { return i->property("text").toString() == markup && i->isVisible(); });
        QVERIFY(shown);
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
        // Waits for two swapped frames so that rendering, and any fetch it would start, has had
        // time to happen before the tracker is checked.
        QSignalSpy frames(scene->window(), &QQuickWindow::frameSwapped);
        QTRY_VERIFY(frames.size() >= 2);
        QVERIFY(tracker.received().isEmpty());
    }

    void booksRequestFailureAndClassWithoutId()
    {
        startClient();
        openHome();
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        // A fault with no action hits the next legacy request, which here is the books request
        // made when the class is tapped.
        fault({{"status", 503}, {"body", "down"}});
        scene->tap(classCards().first());
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("booksRetry")), 10000);
        // No semester cards are shown while the books request has failed.
        QVERIFY(!scene->item(QStringLiteral("semesterCard0")));
        // The rule was spent by the failed request, so the retry gets the normal answer.
        scene->tap(scene->item(QStringLiteral("booksRetry")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard0")), 10000);
        scene->navigator().back();
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));

        // An answer that cannot be read says so and offers a retry too, rather
        // than showing no books.
        fault({{"status", 200},
            {"body",
                QJsonObject {
                    {"status", "success"}, {"data", QJsonObject {{"first", QJsonArray {QJsonObject {{"id", 5}}}}}}}}});
        scene->tap(classCards().first());
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("booksRetry")), 10000);
        scene->navigator().back();
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));

        // A class without id: nothing to ask for; both semesters show the empty state.
        const int before = legacyRequests();
        // Opens the semester screen with a class card whose id is std::nullopt, skipping the home
        // screen.
        scene->navigator().push(QStringLiteral("SemesterScreen"),
            {{"classModel", QVariant::fromValue(ClassCard {std::nullopt, "بلا رقم"})}}, Navigator::FreshControllers);
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY(scene->item(QStringLiteral("semesterCard1")));
        scene->tap(scene->item(QStringLiteral("semesterCard1")));
        QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
        QVERIFY(scene->item(QStringLiteral("noBooks")));
        QCOMPARE(legacyRequests(), before);
    }

    void coversAreDownloadedOnceAcrossOpeningsAndRuns()
    {
        // Per-cover download counts from the standin's stats, keyed by cover.
        const auto coverCounts = [this] {
            return standin.getJson(QStringLiteral("/dev/stats")).value(QStringLiteral("covers")).toObject();
        };
        const QJsonObject before = coverCounts();
        startClient();
        openHome();
        openBooks(1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(allCoversLoaded(), 10000);
        const QJsonObject first = coverCounts();
        int downloaded = 0;
        // For each key, the increase over the earlier stats must be 0 or 1. For example, before
        // {a:2} and after {a:3, b:1} add 1 and 1, which must equal a grid of two covers.
        for (auto it = first.begin(); it != first.end(); ++it) {
            const int added = it.value().toInt() - before.value(it.key()).toInt();
            QVERIFY(added == 0 || added == 1);
            downloaded += added;
        }
        QCOMPARE(downloaded, covers().size()); // each cover of the grid once

        // Second opening in this run: from memory, at once, without the fade.
        const QList<QPointer<QObject>> leaving = screensAboveHome();
        QVERIFY(!leaving.isEmpty());
        // Two backs: from the class books screen to the semesters, then from the semesters to
        // home.
        scene->navigator().back();
        scene->navigator().back();
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
        // As a user would come back: once the screens that left are cleaned up (after the frame).
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(leaving.cbegin(), leaving.cend(), [](const QPointer<QObject> &p) { return p.isNull(); }),
            10000);
        openBooks(1, 0);
        QTRY_VERIFY(allCoversLoaded());
        // The "instant" property is true on every cover, meaning each one is drawn from memory
        // without the fade.
        for (QQuickItem *cover : covers())
            QCOMPARE(cover->property("instant").toBool(), true);
        // The stats are unchanged from after the first opening, so this opening downloaded
        // nothing.
        QCOMPARE(coverCounts(), first);

        // The next run: from the HTTP cache on disk, with no request (fresh for a day).
        scene.reset();
        TestProbe::resetImageCache();
        startClient();
        openHome();
        openBooks(1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(allCoversLoaded(), 10000);
        QCOMPARE(standin.getJson(QStringLiteral("/dev/stats")).value(QStringLiteral("covers")).toObject(), first);
        const ImageCache &cache = *ImageCache::instance();
        // Requests were started, and every one of them was answered from the cache.
        QVERIFY(TestProbe::requestsStarted(cache) > 0);
        QCOMPARE(TestProbe::fromCache(cache), TestProbe::requestsStarted(cache));
    }

    void replacingTheHomeScreenLoadsTheClassesAgain()
    {
        startClient();
        // Reads the classes controller from the top screen's item each time it is called, so it
        // reflects the current home screen.
        const auto controller = [this] {
            return scene->topScreen()
                ->property("item")
                .value<QQuickItem *>()
                ->property("classesController")
                .value<QObject *>();
        };
        // Waits up to 10 s for the legacy request count to reach exactly the expected value.
        const auto requestsSettled
            = [this](int expected) { return QTest::qWaitFor([&] { return legacyRequests() == expected; }, 10000); };
        int requests = legacyRequests();
        openHome();
        // requests += 2 both updates the running total and passes the new total to the wait.
        QVERIFY(requestsSettled(requests += 2)); // "ListClasses" and "RegPush"
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        QPointer<QObject> first = controller();
        // Moves the first controller's drawer index to 2, so a later 0 proves a new controller was
        // built.
        QMetaObject::invokeMethod(first, "setSelectedDrawerIndex", Q_ARG(int, 2));

        // After a payment: all screens replaced with a fresh registration set; a new controller loads again.
        openHome();
        QVERIFY(requestsSettled(requests += 2));
        // The first controller is destroyed once its screen has been replaced.
        QTRY_VERIFY(!first);
        QCOMPARE(controller()->property("selectedDrawerIndex").toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);

        // Without a registration set (after a TeleLink order) the home tab registers its own, as permanent:
        // a later home screen finds it, with its classes and its highlighted row.
        scene->navigator().replaceAll(QStringLiteral("HomeScreen"));
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
        QVERIFY(requestsSettled(requests += 2));
        QPointer<QObject> permanent = controller();
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        // Sets 4 on the permanent controller; finding 4 later proves the same object was reused.
        QMetaObject::invokeMethod(permanent, "setSelectedDrawerIndex", Q_ARG(int, 4));
        openHome();
        expectQuietFor(300); // the permanent controller asks for nothing again
        QCOMPARE(legacyRequests(), requests);
        // The controller is the same object as before, even though FreshControllers was passed
        // this time.
        QCOMPARE(controller(), permanent.data());
        QCOMPARE(controller()->property("selectedDrawerIndex").toInt(), 4);
        QCOMPARE(classCards().size(), 7);
    }

    void homeTabsAndDrawer()
    {
        startClient();
        openHome();
        auto *home = scene->topScreen()->property("item").value<QQuickItem *>();
        QQuickItem *root = scene->window()->contentItem();
        // The class name of the object the "homeBody" item currently shows, used to tell which
        // view a tab selected.
        const auto bodyView = [&] {
            return QString::fromLatin1(scene->item(QStringLiteral("homeBody"))
                                           ->property("item")
                                           .value<QObject *>()
                                           ->metaObject()
                                           ->className());
        };
        QVERIFY(bodyView().startsWith(QLatin1String("HomeView")));
        // Both arrays are indexed by tab number.
        const char *views[] = {"HomeView", "ContactUsView", "AboutScreen", "ProfileScreen"};
        const char *titles[] = {"الرئيسية", "تواصل معنا", "من نحن", "الملف الشخصي"}; // the tabs' labels
        // Visits tabs 1, 2 and 3, then returns to 0, so the test continues on the home tab.
        for (int tab : {1, 2, 3, 0}) {
            QQuickItem *t = scene->item(QStringLiteral("tab%1").arg(tab));
            scene->tap(t);
            QTRY_COMPARE(home->property("selectedTab").toInt(), tab);
            QVERIFY2(bodyView().startsWith(QLatin1String(views[tab])), qPrintable(bodyView()));
            QCOMPARE(
                scene->item(QStringLiteral("homeTitle"))->property("text").toString(), QString::fromUtf8(titles[tab]));
            // Only the selected view is present.
            QCOMPARE(
                ClientScene::findAll(home,
                    [](QQuickItem *i) {
                        return QString::fromLatin1(i->metaObject()->className()).startsWith(QLatin1String("HomeView"));
                    })
                    .size(),
                tab == 0 ? 1 : 0);
        }
        QCOMPARE(scene->item(QStringLiteral("bottomBar"))->property("color").value<QColor>(), QColor(0x82, 0x44, 0x8C));
        // What a screen reader is told: the tabs, the menu button, the class cards.
        QVERIFY(hasAccessible(QAccessible::PageTab, QStringLiteral("تواصل معنا")));
        QVERIFY(hasAccessible(QAccessible::PageTab, QStringLiteral("الملف الشخصي")));
        QVERIFY(hasAccessible(QAccessible::Button, QStringLiteral("القائمة")));
        scene->tap(scene->item(QStringLiteral("tab0")));
        // Class cards appear to a screen reader as buttons once the home tab shows them again.
        QTRY_VERIFY_WITH_TIMEOUT(hasAccessible(QAccessible::Button, QStringLiteral("الصف السابع")), 10000);

        QObject *drawer = home->findChild<QObject *>(QStringLiteral("mainDrawer"));
        QVERIFY(drawer);
        // Taps the menu button and waits until the drawer is fully out (position 1.0) and reports
        // itself opened.
        const auto openDrawer = [&] {
            scene->tap(scene->item(QStringLiteral("menuButton")));
            QTRY_COMPARE(drawer->property("position").toReal(), 1.0);
            QTRY_COMPARE(drawer->property("opened").toBool(), true);
        };
        // Rows are searched from the window's content root rather than from the home screen.
        const auto row = [&](int i) { return scene->item(QStringLiteral("drawerItem%1").arg(i), root); };
        openDrawer();
        // The first row starts in the right half of the window.
        QVERIFY(row(0)->mapToScene({0, 0}).x() > scene->window()->width() / 2); // from the right
        QCOMPARE(row(0)->property("selectedRow").toBool(), true);
        QCOMPARE(row(0)->property("label").toString(), QStringLiteral("الرئيسية"));
        QVERIFY(hasAccessible(QAccessible::Button, QStringLiteral("تسجيل خروج")));

        // Closes the drawer directly so the tab bar can be tapped.
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_COMPARE(drawer->property("visible").toBool(), false);
        scene->tap(scene->item(QStringLiteral("tab3")));
        QTRY_COMPARE(home->property("selectedTab").toInt(), 3);
        openDrawer();
        // "عن التطبيق": the drawer closes, then the page opens on top.
        scene->tap(row(2));
        QVERIFY(scene->waitForScreen(QStringLiteral("AboutScreen")));
        QCOMPARE(drawer->property("opened").toBool(), false);
        scene->navigator().back();
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen")));
        // Returning from the about page leaves the home screen on the tab it had before.
        QCOMPARE(home->property("selectedTab").toInt(), 3); // the tab it had
        openDrawer();
        // The drawer keeps row 2 highlighted after the about page is closed.
        QCOMPARE(row(2)->property("selectedRow").toBool(), true);
        QCOMPARE(row(0)->property("selectedRow").toBool(), false);

        // "الرئيسية" while the profile tab is shown: only the highlight moves.
        scene->tap(row(0));
        QTRY_COMPARE(drawer->property("visible").toBool(), false); // closed, then the row's action ran
        QTRY_COMPARE(
            home->property("classesController").value<QObject *>()->property("selectedDrawerIndex").toInt(), 0);
        QCOMPARE(home->property("selectedTab").toInt(), 3);
        QCOMPARE(scene->navigator().topRoute(), QStringLiteral("/HomeScreen"));

        // Sign-out asks first; cancelling leaves its row highlighted.
        openDrawer();
        // Row 5 opens the sign-out dialog; rejecting it keeps the home screen and leaves row 5
        // highlighted.
        scene->tap(row(5));
        QObject *dialog = home->findChild<QObject *>(QStringLiteral("logoutDialog"));
        QTRY_COMPARE(dialog->property("opened").toBool(), true);
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_COMPARE(dialog->property("visible").toBool(), false);
        QCOMPARE(home->property("classesController").value<QObject *>()->property("selectedDrawerIndex").toInt(), 5);
        QCOMPARE(scene->navigator().topRoute(), QStringLiteral("/HomeScreen"));

        // The plans and the privacy policy open on top as well.
        openDrawer();
        // Row 4 opens the plans, row 3 the privacy policy and row 1 the profile, each as a screen
        // pushed on top.
        scene->tap(row(4));
        QVERIFY(scene->waitForScreen(QStringLiteral("PlansScreen")));
        scene->navigator().back();
        openDrawer();
        scene->tap(row(3));
        QVERIFY(scene->waitForScreen(QStringLiteral("PrivacyScreen")));
        scene->navigator().back();
        openDrawer();
        scene->tap(row(1));
        QVERIFY(scene->waitForScreen(QStringLiteral("ProfileScreen")));
    }
};

int main(int argc, char **argv)
{
    // QtWebEngineQuick::initialize is called before the QGuiApplication is constructed, as
    // WebEngine requires.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestCatalogueRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalogue_road.moc"
