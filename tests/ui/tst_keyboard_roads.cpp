// The main roads with the keyboard alone, in the real client window against the
// stand-in service: no clicks, only key presses, with the focus checked at each step.
#include "client_window.h"
#include "standin_process.h"
#include "web_view_script.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (i == ancestor)
            return true;
    }
    return false;
}

} // namespace

class TestKeyboardRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;

    std::unique_ptr<ClientWindow> openClient(const QString &dataDir)
    {
        return std::make_unique<ClientWindow>(standin->clientConfig(dataDir));
    }

    // A client that starts signed in as this account.
    std::unique_ptr<ClientWindow> openSignedIn(const QTemporaryDir &data, const QString &email)
    {
        if (!standin->writeSignedInSession(data.path(), email))
            return {};
        return openClient(data.path());
    }

    static QQuickItem *focused(const ClientWindow &client) { return client.window->activeFocusItem(); }
    // What drives a web-view window.
    static WebViewWindow *host(QQuickWindow *window)
    {
        return qobject_cast<WebViewWindow *>(window->property("host").value<QObject *>());
    }

    // True when the focus is in the item of this objectName (or is it).
    static bool focusIsIn(const ClientWindow &client, const QString &objectName)
    {
        QQuickItem *target = client.item(objectName);
        return target && isInside(focused(client), target);
    }

    static void press(ClientWindow &client, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(client.window, key, modifiers);
    }

    // Tabs forward until the focus is in an item of this objectName; false after a full round.
    static bool tabTo(ClientWindow &client, const QString &objectName, int limit = 40)
    {
        for (int i = 0; i < limit; ++i) {
            if (focused(client) && focused(client)->objectName() == objectName)
                return true;
            if (focusIsIn(client, objectName) && focused(client)->isVisible())
                return true;
            press(client, Qt::Key_Tab);
        }
        return false;
    }

    static bool noOverlay(ClientWindow &client) { return !client.notices().loadingVisible(); }

private slots:
    void initTestCase()
    {
        // Over HTTPS, as scripts/run.sh serves it: the stand-in's own certificate, trusted by name.
        standin = std::make_unique<StandinProcess>(QString(), QStringList {QStringLiteral("--https")});
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    void signInWithTheCodeByKeys()
    {
        QTemporaryDir data;
        auto client = openClient(data.path());
        QVERIFY(client->waitForScreen("EmailSignInScreen", 8000));
        // The form opens with the focus in its field.
        QTRY_VERIFY(focusIsIn(*client, "emailField"));
        client->typeText("active@example.com");
        // Tab leaves the field without writing a tab into it; Shift+Tab comes back.
        press(*client, Qt::Key_Tab);
        QTRY_VERIFY(focusIsIn(*client, "signInButton"));
        press(*client, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(focusIsIn(*client, "emailField"));
        QCOMPARE(client->item("emailField")->property("text").toString(), QStringLiteral("active@example.com"));
        // Return in the last field sends the form.
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("EmailCodeScreen"));
        QTRY_VERIFY(noOverlay(*client));
        QTRY_VERIFY(focusIsIn(*client, "codeField"));
        client->typeText(standin->mailedCode("active@example.com"));
        QVERIFY(client->waitForScreen("HomeScreen", 15000));
        QCOMPARE(client->store().getString(SessionStore::emailKey), std::optional<QString>("active@example.com"));
    }

    void oneValueFieldsTakeNoLineBreakOrTab_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line break") << "ab\ncd"
                                    << "ab cd";
        QTest::newRow("tabs and CR LF") << "a\t\tb\r\nc"
                                        << "a b c";
        QTest::newRow("plain") << "plain"
                               << "plain";
    }
    void oneValueFieldsTakeNoLineBreakOrTab()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QTemporaryDir data;
        auto client = openClient(data.path());
        QVERIFY(client->waitForScreen("EmailSignInScreen", 8000));
        QTRY_VERIFY(focusIsIn(*client, "emailField"));
        QGuiApplication::clipboard()->setText(pasted);
        press(*client, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(client->item("emailField")->property("text").toString(), kept);
        // Return sends the form; it never breaks the line.
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(client->notices().loadingVisible() || client->notices().snackPresent());
        QCOMPARE(client->item("emailField")->property("text").toString(), kept);
    }

    void registrationFormWalksItsFieldsInOrder()
    {
        QTemporaryDir data;
        auto client = openClient(data.path());
        QVERIFY(client->waitForScreen("EmailSignInScreen", 8000));
        QTRY_VERIFY(focusIsIn(*client, "emailField"));
        QVERIFY(tabTo(*client, "registerButton"));
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("RegisterScreen"));
        QTRY_VERIFY(focusIsIn(*client, "usernameField"));
        // Return goes from field to field, in the order they stand.
        for (const char *next : {"nameField", "emailField", "mobileField", "phoneField"}) {
            client->typeText("x");
            press(*client, Qt::Key_Return);
            QTRY_VERIFY2(focusIsIn(*client, QLatin1String(next)), next);
        }
        press(*client, Qt::Key_Tab);
        QTRY_VERIFY(focusIsIn(*client, "cityMenu"));
        // Enter opens the city list, the arrows walk it and Enter chooses.
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(client->item("cityList"));
        press(*client, Qt::Key_Down);
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(client->item("cityMenu")->property("selectedItem").isValid());
        // Submitting with the password empty puts the focus on it, with its error tied to it.
        press(*client, Qt::Key_Tab);
        QTRY_VERIFY(focusIsIn(*client, "passwordField"));
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(focusIsIn(*client, "passwordField"));
        QCOMPARE(client->item("passwordField")->property("errorText").toString(), QStringLiteral("كلمة المرور مطلوبة"));
        QCOMPARE(QAccessible::queryAccessibleInterface(focused(*client))->text(QAccessible::Description),
            QStringLiteral("كلمة المرور مطلوبة"));
        // Back by keyboard returns to the sign-in form with its focus where it was.
        press(*client, Qt::Key_Escape);
        QVERIFY(client->waitForScreen("EmailSignInScreen"));
        QTRY_VERIFY(focusIsIn(*client, "registerButton"));
    }

    void classSemesterBookAndClosingTheBookWindow()
    {
        QTemporaryDir data;
        auto client = openSignedIn(data, "active@example.com");
        QVERIFY(client);
        QVERIFY(client->waitForScreen("HomeScreen", 15000));
        QTRY_VERIFY(client->item("classCard"));
        QVERIFY(tabTo(*client, "classCard"));
        const QString className = focused(*client)->property("title").toString();
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("SemesterScreen"));
        QTRY_VERIFY(client->item("semesterCard0"));
        QVERIFY(tabTo(*client, "semesterCard0"));
        press(*client, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(client->waitForScreen("ClassBooksScreen"));
        QTRY_VERIFY(client->item("bookCard"));

        const auto bookWindow = [&]() -> QQuickWindow * {
            for (QWindow *w : QGuiApplication::topLevelWindows()) {
                if (w != client->window && w->isVisible())
                    return qobject_cast<QQuickWindow *>(w);
            }
            return nullptr;
        };
        QVERIFY(tabTo(*client, "bookCard"));
        press(*client, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(bookWindow(), 20000);
        QQuickWindow *book = bookWindow();
        QVERIFY2(book->title().endsWith(QStringLiteral(" — RUVO")), qPrintable(book->title())); // titled by its book
        // It opens active, so the keys go to it and not to the hidden main window.
        QVERIFY(QTest::qWaitForWindowActive(book));
        QTest::keyClick(book, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!bookWindow(), 10000);
        // What a window manager does when a window closes (offscreen has none).
        client->window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(client->window));
        QVERIFY(focusIsIn(*client, "bookCard"));
        // Escape closes it too, once the page has had the key and not used it.
        press(*client, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bookWindow(), 20000);
        book = bookWindow();
        QTRY_VERIFY_WITH_TIMEOUT(book->activeFocusItem(), 10000);
        // The book's page (not the blank one the window starts on) has loaded
        // and run its scripts, the window's Escape listener among them.
        QTRY_VERIFY_WITH_TIMEOUT(pageLoaded(host(book)), 20000);
        QTest::keyClick(book, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!bookWindow(), 10000);
        client->window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(client->window));
        // The main window kept its screen and its focus.
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/ClassBooksScreen"));
        QVERIFY(focusIsIn(*client, "bookCard"));

        // Back twice, by keys, to the class list with the class still focused.
        press(*client, Qt::Key_Escape);
        QVERIFY(client->waitForScreen("SemesterScreen"));
        QTRY_VERIFY(focusIsIn(*client, "semesterCard0"));
        press(*client, Qt::Key_Escape);
        QVERIFY(client->waitForScreen("HomeScreen"));
        QTRY_VERIFY(focused(*client) && focused(*client)->objectName() == QLatin1String("classCard"));
        QCOMPARE(focused(*client)->property("title").toString(), className);
    }

    void drawerToAboutAndToSignOut()
    {
        QTemporaryDir data;
        auto client = openSignedIn(data, "active@example.com");
        QVERIFY(client);
        QVERIFY(client->waitForScreen("HomeScreen", 15000));
        QQuickItem *home = client->topScreen();
        QObject *drawer = home->findChild<QObject *>(QStringLiteral("mainDrawer"));
        QVERIFY(drawer);

        QVERIFY(tabTo(*client, "menuButton"));
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY(focusIsIn(*client, "drawerItem0"));
        // Escape closes the drawer, not the screen, and the focus goes back to the menu button.
        press(*client, Qt::Key_Escape);
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/HomeScreen"));
        QTRY_VERIFY(focusIsIn(*client, "menuButton"));
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY(focusIsIn(*client, "drawerItem0"));
        press(*client, Qt::Key_Down);
        press(*client, Qt::Key_Down);
        QTRY_VERIFY(focusIsIn(*client, "drawerItem2"));
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("AboutScreen"));
        press(*client, Qt::Key_Escape);
        QVERIFY(client->waitForScreen("HomeScreen"));

        QVERIFY(tabTo(*client, "menuButton"));
        press(*client, Qt::Key_Space);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QTRY_VERIFY(focusIsIn(*client, "drawerItem0"));
        for (int i = 0; i < 5; ++i)
            press(*client, Qt::Key_Down);
        QTRY_VERIFY(focusIsIn(*client, "drawerItem5"));
        press(*client, Qt::Key_Return);
        QObject *dialog = home->findChild<QObject *>(QStringLiteral("logoutDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // Escape closes the dialog and leaves the screen in place.
        press(*client, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/HomeScreen"));
        // The focus is back where it was before the drawer opened.
        QTRY_VERIFY(focusIsIn(*client, "menuButton"));

        QVERIFY(tabTo(*client, "menuButton"));
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(focusIsIn(*client, "drawerItem0"));
        for (int i = 0; i < 5; ++i)
            press(*client, Qt::Key_Down);
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The focus starts on "الغاء"; Tab goes to "موافق" and stays in the dialog.
        QTRY_COMPARE(
            QAccessible::queryAccessibleInterface(focused(*client))->text(QAccessible::Name), QStringLiteral("الغاء"));
        press(*client, Qt::Key_Tab);
        QCOMPARE(
            QAccessible::queryAccessibleInterface(focused(*client))->text(QAccessible::Name), QStringLiteral("موافق"));
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("EmailSignInScreen", 10000));
        QTRY_VERIFY(focusIsIn(*client, "emailField"));
    }

    // Last: the coupon makes the demo account active for good.
    void plansToCouponToHome()
    {
        QTemporaryDir data;
        auto client = openSignedIn(data, "inactive@example.com");
        QVERIFY(client);
        QVERIFY(client->waitForScreen("PlansScreen", 15000));
        QTRY_VERIFY(client->item("plansList") && client->item("plansList")->property("count").toInt() > 0);
        QVERIFY(tabTo(*client, "planCard"));
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("PaymentMethodScreen"));
        QVERIFY(tabTo(*client, "method_coupon"));
        press(*client, Qt::Key_Space);
        QTRY_VERIFY(client->item("method_coupon")->property("checked").toBool());
        QVERIFY(tabTo(*client, "nextButton"));
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(focusIsIn(*client, "couponField"));
        // Tab stays inside the sheet.
        for (int i = 0; i < 4; ++i) {
            press(*client, Qt::Key_Tab);
            QVERIFY(focusIsIn(*client, "couponField") || focusIsIn(*client, "applyCouponButton"));
        }
        // Escape closes the sheet (as a tap outside does) and the focus goes back to "التالي ".
        press(*client, Qt::Key_Escape);
        QTRY_VERIFY(!client->item("couponField"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QTRY_VERIFY(focusIsIn(*client, "nextButton"));
        press(*client, Qt::Key_Return);
        QTRY_VERIFY(focusIsIn(*client, "couponField"));
        client->typeText("RUVO-DEMO-2026");
        press(*client, Qt::Key_Return);
        QVERIFY(client->waitForScreen("HomeScreen", 15000));
        QTRY_VERIFY(noOverlay(*client));
    }
};

QTEST_MAIN(TestKeyboardRoads)
#include "tst_keyboard_roads.moc"
