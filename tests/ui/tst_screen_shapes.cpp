// Every screen in windows of other shapes (and, run with QT_SCALE_FACTOR=1.75, at
// 175 %), read as a screen reader reads it: every control and text inside the
// window, rows starting at the right, every control named in Arabic with its
// action, and a password that never shows its text.
#include "client_window.h"
#include "standin_process.h"

#include "core/window_geometry.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Returns true as soon as one UTF-16 unit lies in U+0600..U+06FF, so a name mixing Latin letters
// with a single Arabic letter passes. An empty string returns false.
bool hasArabic(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

// Starts at the parent, so a Flickable is not counted as inside itself. A null item returns false.
// Text whose own ancestor scrolls may extend past the window's top or bottom without being
// reported.
bool insideFlickable(QQuickItem *item)
{
    for (QQuickItem *i = item ? item->parentItem() : nullptr; i; i = i->parentItem()) {
        if (i->inherits("QQuickFlickable"))
            return true;
    }
    return false;
}

// Only these roles must carry a non-blank Arabic name. Static text, headings and containers are
// held to the other rules only.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::PageTab:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
        return true;
    default:
        return false;
    }
}

// Pre-order search that stops at the first invisible item and skips its whole subtree, so a match
// under a hidden parent is never returned even if its own visible flag is set.
QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    if (!root || !root->isVisible())
        return out;
    if (root->objectName() == name)
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out.append(shownItems(child, name));
    return out;
}

// The name is read once during the walk, so every later check and message uses the same text the
// walk saw.
struct Node
{
    QAccessibleInterface *iface;
    QString name;
};

// Pre-order walk of the accessibility tree. Null or invisible nodes end their branch, and the
// depth limit of 80 bounds the recursion on an unexpectedly deep or looping tree.
void collectShown(QAccessibleInterface *node, QList<Node> &out, int depth = 0)
{
    if (!node || depth > 80 || node->state().invisible)
        return;
    out.append({node, node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        collectShown(node->child(i), out, depth + 1);
}

} // namespace

class TestScreenShapes : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;

    // Only the presence of the variable matters, not its value. Any scale factor selects the two
    // 175 % rows instead of the unscaled ones.
    static bool scaled() { return qEnvironmentVariableIsSet("QT_SCALE_FACTOR"); }

    // Returns null when the session cannot be written, which is why callers QVERIFY the result.
    // Each call builds a fresh window on the given data directory.
    std::unique_ptr<ClientWindow> openSignedIn(const QTemporaryDir &data, const QString &email)
    {
        if (!standin->writeSignedInSession(data.path(), email))
            return {};
        return std::make_unique<ClientWindow>(standin->clientConfig(data.path()));
    }

    // The problems of what is shown now, one line each; empty when none.
    static QStringList problems(ClientWindow &client, const QString &where)
    {
        QStringList out;
        QList<Node> nodes;
        collectShown(QAccessible::queryAccessibleInterface(client.window), nodes);
        // Accessible rects are in global screen coordinates, so the window's area is moved to its
        // global origin before comparing.
        const QPoint origin = client.window->mapToGlobal(QPoint(0, 0));
        const QRect area(origin, client.window->size());
        for (const Node &n : std::as_const(nodes)) {
            const QAccessible::Role role = n.iface->role();
            auto *item = qobject_cast<QQuickItem *>(n.iface->object());
            const QString label = QStringLiteral("%1: role %2 \"%3\"").arg(where).arg(int(role)).arg(n.name);
            if (isInteractive(role)) {
                if (n.name.trimmed().isEmpty())
                    out << label + QStringLiteral(" has no name");
                else if (!hasArabic(n.name))
                    out << label + QStringLiteral(" is not named in Arabic");
            }
            if (role == QAccessible::Button || role == QAccessible::PageTab) {
                QAccessibleActionInterface *actions = n.iface->actionInterface();
                if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                    out << label + QStringLiteral(" cannot be pressed");
            }
            if ((role == QAccessible::Dialog || role == QAccessible::List) && n.name.isEmpty())
                out << label + QStringLiteral(" is an unnamed container");
            // Controls and texts lie inside the window: across always, down unless they scroll.
            const bool shownThing
                = isInteractive(role) || role == QAccessible::StaticText || role == QAccessible::Heading;
            const QRect r = n.iface->rect();
            // Zero-width rects, nameless nodes and nodes without a Quick item are skipped, so only
            // laid-out, named things are checked for position.
            if (shownThing && item && r.width() > 0 && !n.name.isEmpty()) {
                // Allows one pixel either side. In a 600-wide window, a control whose right edge
                // sits 601 pixels past the window's left is reported as "0..601 of 600"; at 600 it
                // passes, because QRect::right() is left + width − 1.
                if (r.left() < area.left() - 1 || r.right() > area.right() + 1)
                    out << label
                            + QStringLiteral(" lies across the window edge (%1..%2 of %3)")
                                  .arg(r.left() - area.left())
                                  .arg(r.right() - area.left())
                                  .arg(area.width());
                // (a text's line box may stand a few pixels above its bar)
                else if (!insideFlickable(item) && (r.top() < area.top() - 8 || r.bottom() > area.bottom() + 8))
                    out << label + QStringLiteral(" lies below or above the window");
            }
        }
        return out;
    }

    // What a screen reader finds now: each shown node's role, name and place.
    static QStringList readOut(ClientWindow &client)
    {
        QList<Node> nodes;
        collectShown(QAccessible::queryAccessibleInterface(client.window), nodes);
        QStringList out;
        for (const Node &n : std::as_const(nodes)) {
            const QRect r = n.iface->rect();
            // One line per node with role number, name, x, y and size. Any movement, resize, new
            // node or renamed node changes the list, and the change is what waitUntilStill
            // watches.
            out << QStringLiteral("%1 %2 %3,%4 %5x%6")
                       .arg(int(n.iface->role()))
                       .arg(n.name)
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        }
        return out;
    }

    // The entrance animations are over: what a screen reader finds stays the
    // same for longer than the longest pause between two cards' fade-ins.
    static bool waitUntilStill(ClientWindow &client)
    {
        // Polls with event processing. Every difference in the read-out restarts the clock; it
        // succeeds once 500 ms pass unchanged and fails after 30 s of continual change.
        QStringList last = readOut(client);
        QElapsedTimer sinceChange;
        sinceChange.start();
        return QTest::qWaitFor(
            [&] {
                QStringList now = readOut(client);
                if (now != last) {
                    last = std::move(now);
                    sinceChange.restart();
                }
                return sinceChange.elapsed() >= 500;
            },
            30000);
    }

    static void expectClean(ClientWindow &client, const QString &where)
    {
        // The wait comes first, so nodes still fading or sliding in are not reported as lying
        // outside the window.
        QVERIFY2(waitUntilStill(client), qPrintable(where + QStringLiteral(" never stopped moving")));
        const QStringList found = problems(client, where);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // Right to left: the first child of a row (its icon) at the row's right end.
    static void expectStartsAtRight(ClientWindow &client, const QString &rowName, const QString &firstName, qreal inset)
    {
        // findChildren searches the whole QObject subtree. The loop keeps the last visible match,
        // so a hidden duplicate is ignored.
        QQuickItem *row = client.item(rowName);
        QVERIFY2(row, qPrintable(rowName));
        QQuickItem *first = nullptr;
        for (QQuickItem *i : row->findChildren<QQuickItem *>()) {
            if (i->objectName() == firstName && i->isVisible())
                first = i;
        }
        QVERIFY2(first, qPrintable(firstName));
        const qreal rowRight = row->mapToScene(QPointF(row->width(), 0)).x();
        const qreal firstRight = first->mapToScene(QPointF(first->width(), 0)).x();
        // Compares right edges in scene coordinates within 2 pixels. With a row ending at 600 and
        // an inset of 16, the first child must end between 582 and 586.
        QVERIFY2(qAbs(rowRight - inset - firstRight) <= 2,
            qPrintable(QStringLiteral("%1 ends at %2, its row at %3").arg(firstName).arg(firstRight).arg(rowRight)));
    }

private slots:
    void initTestCase()
    {
        standin = std::make_unique<StandinProcess>();
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    void everyScreen_data()
    {
        QTest::addColumn<QSize>("size");
        if (scaled()) {
            // A 1280×800 screen at 175 %: the window fills it, or is as the
            // first start places it (the screen less a panel).
            QTest::newRow("1280x800 at 175%") << QSize(1280 * 4 / 7, 800 * 4 / 7);
            // 1280×800 at 7/4 scale gives the logical 731×457 of the row above (integer division).
            // This row takes whatever size firstPlace yields for those arguments.
            QTest::newRow("first start on 1280x800 at 175%")
                << WindowGeometry::firstPlace(QSize(1280, 800), QRect(0, 0, 731, 430), QSize(480, 360)).size();
            return;
        }
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("600x800 (taller than wide)") << QSize(600, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void everyScreen()
    {
        QFETCH(QSize, size);
        QTemporaryDir data;
        auto client = openSignedIn(data, "active@example.com");
        QVERIFY(client);
        // The resize happens before waiting for the home screen, so the first layout is already
        // the one being checked.
        client->window->resize(size);
        QVERIFY(client->waitForScreen("HomeScreen", 15000));
        QTRY_VERIFY(client->item("classCard"));
        expectClean(*client, "home");
        // Whatever the layout, each class card says which class it is and opens it.
        QQuickItem *card = client->item("classCard");
        const QString title = card->property("title").toString();
        QVERIFY(!title.isEmpty());
        // The card's accessible name must equal its title exactly, not just contain it.
        QCOMPARE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name), title);
        // and shows its title whole: on two lines, smaller, but not cut.
        for (QQuickItem *shown : shownItems(client->topScreen(), QStringLiteral("classCard"))) {
            const QString name = shown->property("title").toString();
            // Every visible class card must hold an item whose text equals its title and which
            // reports itself as not truncated.
            QQuickItem *text = findItem(shown, [&](QQuickItem *i) { return i->property("text").toString() == name; });
            QVERIFY2(text && !text->property("truncated").toBool(), qPrintable(name));
        }

        for (int tab = 1; tab <= 3; ++tab) {
            client->clickButton(QStringLiteral("tab%1").arg(tab));
            // Each tab may load data, so its busy indicator must be gone before the screen is
            // checked.
            QTRY_VERIFY(!client->notices().loadingVisible());
            expectClean(*client, QStringLiteral("home tab %1").arg(tab));
        }
        // The profile tab: rows from the right.
        QTRY_VERIFY(client->item("profileRow"));
        expectStartsAtRight(*client, "profileRow", "profileRowIcon", 0);
        // Tab 0 leads back to the home page with the class cards, which the drawer and the class
        // steps below rely on.
        client->clickButton("tab0");
        QTRY_VERIFY(client->item("classCard"));

        QObject *drawer = client->topScreen()->findChild<QObject *>(QStringLiteral("mainDrawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        expectClean(*client, "drawer");
        expectStartsAtRight(*client, "drawerItem1", "drawerRing", 16);
        QMetaObject::invokeMethod(drawer, "close");
        // Waits on visible rather than opened, so the closing movement has finished before the
        // card is clicked through it.
        QTRY_VERIFY(!drawer->property("visible").toBool());

        client->click(client->item("classCard"));
        QVERIFY(client->waitForScreen("SemesterScreen"));
        QTRY_VERIFY(client->item("semesterCard0"));
        QVERIFY(client->showsText(title)); // the class's own title heads the screen
        expectClean(*client, "semesters");
        client->click(client->item("semesterCard0"));
        QVERIFY(client->waitForScreen("ClassBooksScreen"));
        QTRY_VERIFY(client->item("bookCard"));
        expectClean(*client, "class books");

        for (const char *screen : {"PrivacyScreen", "AboutScreen", "ProfileScreen"}) {
            // About and the profile are also home tabs, where they hide their own bar.
            const bool tab = qstrcmp(screen, "PrivacyScreen") != 0;
            client->navigator().push(
                QString::fromLatin1(screen), tab ? QVariantMap {{"showAppBar", true}} : QVariantMap {});
            QVERIFY(client->waitForScreen(QString::fromLatin1(screen)));
            QTRY_VERIFY(!client->notices().loadingVisible());
            expectClean(*client, QString::fromLatin1(screen));
        }

        client->navigator().push("PlansScreen");
        QVERIFY(client->waitForScreen("PlansScreen"));
        QTRY_VERIFY(client->item("planCard"));
        expectClean(*client, "plans");
        expectStartsAtRight(*client, "planCard", "planPicture", 16);
        expectStartsAtRight(*client, "planTexts", "choosePlanBox", 0);
        client->click(client->item("planCard"));
        QVERIFY(client->waitForScreen("PaymentMethodScreen"));
        expectClean(*client, "payment method");
        // Picks the coupon method before going on; the coupon field's appearance marks the sheet
        // as shown.
        client->click(client->item("method_coupon"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        expectClean(*client, "coupon sheet");
    }

    void signedOutFormsAndThePassword()
    {
        QTemporaryDir data;
        // A fresh directory with no written session, so the client opens at email sign-in.
        auto client = std::make_unique<ClientWindow>(standin->clientConfig(data.path()));
        QVERIFY(client->waitForScreen("EmailSignInScreen", 8000));
        client->window->resize(600, 800);
        expectClean(*client, "sign-in");
        // The code screen: one shown, named field for the six boxes.
        client->type("emailField", "active@example.com");
        client->clickButton("signInButton");
        QVERIFY(client->waitForScreen("EmailCodeScreen"));
        QTRY_VERIFY(!client->notices().loadingVisible());
        expectClean(*client, "code");
        // The code screen gives focus to its single field, so the focus item is what a screen
        // reader lands on.
        QAccessibleInterface *code = QAccessible::queryAccessibleInterface(client->window->activeFocusItem());
        QCOMPARE(code->text(QAccessible::Name), QStringLiteral("رمز التحقق"));
        QVERIFY(!code->state().invisible);
        QVERIFY(!code->rect().isEmpty());
        client->navigator().back();
        QVERIFY(client->waitForScreen("EmailSignInScreen"));
        client->clickButton("registerButton");
        QVERIFY(client->waitForScreen("RegisterScreen"));
        expectClean(*client, "registration");

        // In a short window the focused field scrolls into view.
        client->window->resize(600, 420);
        // Waits until the screen has taken the new height before typing, so the scroll into view
        // is measured at 420.
        QTRY_COMPARE(client->topScreen()->height(), 420.0);
        const QString secret = QStringLiteral("hidden-pass-42");
        client->type("passwordField", secret);
        QQuickItem *field = client->item("passwordField");
        // The field's bottom must reach the window's bottom edge and its top must not go above the
        // window.
        QTRY_VERIFY(field->mapToScene(QPointF(0, field->height())).y() <= client->window->height());
        QVERIFY(field->mapToScene(QPointF(0, 0)).y() >= 0);
        QCOMPARE(client->item("passwordField")->property("text").toString(), secret);
        QAccessibleInterface *password = QAccessible::queryAccessibleInterface(client->window->activeFocusItem());
        QCOMPARE(password->role(), QAccessible::EditableText);
        QVERIFY(password->state().passwordEdit);
        QCOMPARE(password->text(QAccessible::Name), QStringLiteral("كلمة المرور*"));
        QList<Node> nodes;
        collectShown(QAccessible::queryAccessibleInterface(client->window), nodes);
        // No node may expose the password through its name, value, description or full text. The
        // message adds the node's name, the text kind and whether it is marked as a password edit.
        for (const Node &n : std::as_const(nodes)) {
            for (QAccessible::Text t : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
                QVERIFY2(!n.iface->text(t).contains(secret),
                    qPrintable(n.name + QString::number(int(t)) + n.iface->text(t)
                        + QString::number(n.iface->state().passwordEdit)));
            if (QAccessibleTextInterface *text = n.iface->textInterface())
                QVERIFY2(!text->text(0, text->characterCount()).contains(secret), qPrintable(n.name));
        }
        // Nor can it be copied or cut out.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(client->window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(client->window, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(client->window, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(client->item("passwordField")->property("text").toString(), secret);
    }
};

// Creates the application object and runs each private slot in turn, with everyScreen once per
// data row.
QTEST_MAIN(TestScreenShapes)
#include "tst_screen_shapes.moc"
