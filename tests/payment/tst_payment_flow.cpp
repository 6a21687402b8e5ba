// The three payment methods against the stand-in service, in the real client
// window: the card through the gateway's page in a payment window, the coupon
// sheet and the TeleLink order dialog.
#include "payment_client.h"
#include "test_probe.h"
#include "wait_for.h"

#include "app/app_context.h"
#include "controllers/payment_controller.h"
#include "payments/pending_payment_store.h"
#include "services/api/api_service.h"
#include "services/session/local_storage.h"
#include "webview/web_view_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

// Links in the statically built QML plugin named here, so the client's screens can be created
// inside this test executable.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace PaymentRoad;

namespace {

// The exact snack text the client shows for a declined card. The client also logs it as a critical
// "[Error]" line for each verification, so every test that triggers one must call ignoreMessage
// before it happens, or QtTest fails the function.
const QString kDeclined = QStringLiteral("عملية الدفع غير مقبولة، برجاء تحقق من البيانات المدخلة");

} // namespace

class TestPaymentFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;

    std::unique_ptr<ClientWindow> openClient(QTemporaryDir &dir)
    {
        auto client = std::make_unique<ClientWindow>(standin->clientConfig(dir.path()));
        client->window->resize(1100, 760);
        return client;
    }

    // Looked up in the app context's registry at every call rather than held, so no test keeps a
    // controller pointer across a screen change.
    PaymentController *controller(ClientWindow &client)
    {
        return client.app->context->registry().find<PaymentController>();
    }

    QJsonObject lastTransaction() const { return PaymentRoad::lastTransaction(*standin); }

private slots:
    void initTestCase()
    {
        standin = std::make_unique<StandinProcess>(
            QString(), QStringList {QStringLiteral("--faults"), QStringLiteral("--https")});
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    // Runs before each test function and before each data row, so failures injected by one test
    // never reach the next.
    void init() { QVERIFY(standin->postJson("/dev/faults", QJsonObject {{"clear", true}})); }

    // First, while the account is still not subscribed. Such an account starts
    // on the plans screen and never reaches the home drawer: it signs out
    // there, with the drawer's question, and its card payment waiting to be
    // recorded stays on disk for its next sign-in.
    void signOutFromThePlans_data()
    {
        // The same sign-out scenario runs twice: once driven by the mouse and once by the
        // keyboard.
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void signOutFromThePlans()
    {
        QFETCH(bool, keyboard);
        QTemporaryDir dir;
        // The client will start already signed in as an account with no subscription, which places
        // it on the plans screen.
        QVERIFY(standin->writeSignedInSession(dir.path(), "inactive@example.com"));
        QFile session(dir.filePath("session.json"));
        QVERIFY(session.open(QIODevice::ReadOnly));
        // The account id is read from the session file so that the pending payment below belongs
        // to this same account.
        const QString account = QJsonDocument::fromJson(session.readAll()).object().value("/id-key").toString();
        QVERIFY(!account.isEmpty());
        // Paid at the gateway, not yet recorded, and neither answers now: it waits.
        const QString reference = QStringLiteral("T-plans-sign-out");
        // Both the verification of this reference and the pay call answer 503 for 1000 requests,
        // which covers every retry in the test. The client therefore cannot record the payment,
        // and it must keep the payment waiting.
        for (const QString &path : {"/transaction/verify/" + reference, QStringLiteral("/api/users/auth/pay")})
            QVERIFY(standin->postJson("/dev/faults",
                QJsonObject {{"path", path}, {"count", 1000}, {"status", 503},
                    {"body", QJsonObject {{"success", false}, {"message", "down"}}}}));
        {
            // The store is opened on the client's data dir and finishes writing before the client
            // exists. The client then finds a paid, unrecorded payment at startup.
            PendingPaymentStore store(dir.path());
            store.open();
            PendingPayment payment;
            payment.reference = reference;
            payment.planId = 1;
            // Hundredths of the price 150: 150 × 100 = 15000, the same figure the gateway receives
            // in goodCardSubscribesAndLeadsHome.
            payment.amount = 15000;
            payment.account = account;
            payment.createdAt = QDateTime::currentDateTimeUtc();
            payment.state = PendingPayment::State::Paid;
            bool written = false;
            // put is asynchronous and reports through its callback. QTRY_VERIFY runs the event
            // loop until the write succeeds; if it fails, written stays false and the test times
            // out.
            store.put(payment, [&written](bool ok) { written = ok; });
            QTRY_VERIFY(written);
        }

        // The plans screen is the first screen, the payment waits.
        auto client = openClient(dir);
        QVERIFY(client->waitForScreen("PlansScreen", 15000));
        // A depth of 1 means the plans screen is the root, with nothing to go back to.
        QCOMPARE(client->navigator().depth(), 1);
        // Waiting here ensures the sign-out happens while the settler holds the unrecorded
        // payment, which is the case this test covers.
        QTRY_VERIFY_WITH_TIMEOUT(client->app->context->settler().waiting(), 15000);
        QQuickItem *signOut = client->item("signOutButton");
        QVERIFY(signOut);
        QVERIFY(client->showsText("تسجيل خروج")); // the drawer's own words, for a screen reader too
        // The dialog already exists inside the plans screen before it opens. Only its "opened"
        // property shows whether it is up.
        auto *dialog = client->topScreen()->findChild<QObject *>("logoutDialog");
        QVERIFY(dialog);
        QVERIFY(QByteArray(dialog->metaObject()->className()).startsWith("LogoutConfirmDialog"));
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("هل تريد تسجيل الخروج من التطبيق ؟"));
        // Searches the whole window's content for a visible item with that label, and returns null
        // if none is found. Checking visibility avoids matching a hidden item with the same label.
        const auto choice = [&](const QString &label) {
            return findItem(client->window->contentItem(),
                [&](QQuickItem *i) { return i->property("label").toString() == label && i->isVisible(); });
        };

        // Key events reach the focus item only in an active window, so the window is activated
        // first.
        if (keyboard) {
            client->window->requestActivate();
            QTRY_VERIFY(client->window->isActive());
            // Tabs until the sign-out button has focus. The limit of 30 presses keeps the loop
            // finite, and the QCOMPARE that follows fails if focus never arrives.
            for (int i = 0; i < 30 && client->window->activeFocusItem() != signOut; ++i)
                QTest::keyClick(client->window, Qt::Key_Tab);
            QCOMPARE(client->window->activeFocusItem(), signOut);
            QTest::keyClick(client->window, Qt::Key_Space);
            QTRY_VERIFY(dialog->property("opened").toBool());
            // The question opens with focus on the cancel choice.
            QTRY_COMPARE(client->window->activeFocusItem(), choice("الغاء"));
            // Escape puts the question away and keeps the account.
            QTest::keyClick(client->window, Qt::Key_Escape);
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(client->store().getBool(SessionStore::isLoginKey));
            QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PlansScreen"));
            QTRY_COMPARE(client->window->activeFocusItem(), signOut);
            QTest::keyClick(client->window, Qt::Key_Return);
            QTRY_VERIFY(dialog->property("opened").toBool());
            QTRY_COMPARE(client->window->activeFocusItem(), choice("الغاء"));
            // A single Tab moves from cancel to confirm, and Return confirms.
            QTest::keyClick(client->window, Qt::Key_Tab);
            QCOMPARE(client->window->activeFocusItem(), choice("موافق"));
            QTest::keyClick(client->window, Qt::Key_Return);
        } else {
            // The mouse path clicks sign-out, then the confirm choice once the dialog is open.
            client->click(signOut);
            QTRY_VERIFY(dialog->property("opened").toBool());
            QVERIFY(choice("موافق"));
            client->click(choice("موافق"));
        }

        // After signing out, the email sign-in screen is the only screen on the stack.
        QVERIFY(client->waitForScreen("EmailSignInScreen"));
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->notices().toastText(), QStringLiteral("تم الخروج بنجاح"));
        // The session store writes asynchronously. Waiting for zero pending writes makes the login
        // flag check reflect the finished sign-out.
        QTRY_COMPARE(client->store().pendingWrites(), 0);
        QVERIFY(!client->store().getBool(SessionStore::isLoginKey));
        // The payment is still on disk, waiting for the account.
        PendingPaymentStore &pending = client->app->context->settler().store();
        QTRY_COMPARE(pending.pendingWrites(), 0);
        QFile file(pending.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(reference.toUtf8()));
    }

    // Visa is chosen by default with its key pair ready. Choosing coupon and typing a coupon must
    // not survive leaving the screen and coming back.
    void screenStartsOnTheCardEachVisit()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "20"));
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("visa"));
        QVERIFY(TestProbe::hasKeyPair(*controller(*client)));
        QVERIFY(client->item("method_visa")->property("checked").toBool());
        // QVERIFY2 names the missing text if one is not shown.
        for (const QString &text :
            {"اختار طريقة الدفع", "فيزا - ماستر كارد", "كوبون", "الدفع من خلال TeleLink", "التالي "})
            QVERIFY2(client->showsText(text), qPrintable(text));

        client->click(client->item("method_coupon"));
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("coupon"));
        controller(*client)->setCouponText("typed before");
        client->navigator().back();
        QVERIFY(client->waitForScreen("PlansScreen"));
        // shownPlanCard returns the card only at full opacity, so the click lands after the
        // fade-in.
        QTRY_VERIFY_WITH_TIMEOUT(shownPlanCard(*client, "20"), 10000);
        client->click(planCard(*client, "20"));
        QVERIFY(client->waitForScreen("PaymentMethodScreen"));
        QTRY_VERIFY(!client->notices().loadingVisible());
        // The revisit starts fresh: visa is chosen again and the typed coupon is gone.
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("visa"));
        QCOMPARE(controller(*client)->couponText(), QString());
        QVERIFY(client->item("method_visa")->property("checked").toBool());
    }

    // A declined card must end as a failed, unused transaction with no pay request. After that,
    // only exact loads of the closing address may verify again.
    void declinedCardIsNotRecorded()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "inactive@example.com"));
        WebViewWindow *window = openPaymentWindow(*client);
        QVERIFY(window);
        const QString gateway = standin->setting("RUVO_GATEWAY_BASE");
        // The payment page is served by the gateway under /pay/.
        QVERIFY(evaluate(window, "location.href").toString().startsWith(gateway + "/pay/"));
        // Taken right after the window opens, the latest transaction is the one this window
        // started.
        const QString reference = lastTransaction().value("reference").toString();
        const int paysBefore = standin->requestCount("/api/users/auth/pay");

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] " + kDeclined));
        // Data stored by the page now lets the test prove later that the client cleared the page's
        // browsing data after the outcome.
        QVERIFY(evaluate(window, "localStorage.setItem('card-form', 'kept'); true").toBool());
        // This is the card number the test expects the gateway to decline, as the "failed" status
        // below confirms.
        pay(window, "4000 0000 0000 0002");
        QTRY_COMPARE_WITH_TIMEOUT(client->notices().snackMessage(), kDeclined, 15000);
        // The browsing data is cleared: the page's stored data too.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(window, "localStorage.getItem('card-form') === null").toBool(), 10000);
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QCOMPARE(lastTransaction().value("status").toString(), QStringLiteral("failed"));
        QCOMPARE(lastTransaction().value("used").toBool(), false);
        // A declined payment sends no pay request, and its reference is verified exactly once.
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), paysBefore);
        QCOMPARE(standin->requestCount("/transaction/verify/" + reference), 1);

        // An address that only begins with the closing address starts nothing.
        QSignalSpy loaded(window, &WebViewWindow::loadFinished);
        // This address only begins with the closing address, so it must not count as a closing
        // load.
        evaluate(window, QStringLiteral("location.href = '%1/close?again=1'; true").arg(gateway));
        QVERIFY(loaded.wait(10000));
        QCOMPARE(evaluate(window, "location.href").toString(), gateway + "/close?again=1");
        expectQuietFor(500); // no verification follows the load
        QCOMPARE(standin->requestCount("/transaction/verify/" + reference), 1);
        // After all of this, the service still reports the account as inactive.
        QCOMPARE(profileActive(), std::optional<qint64>(0));

        // Each load of the closing address verifies once: going there again,
        // and reloading it without any change of address.
        client->notices().closeSnack();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] " + kDeclined));
        // The load count is recorded so the test can detect the load that follows the navigation.
        const qsizetype loadsBefore = loaded.size();
        evaluate(window, QStringLiteral("location.href = '%1/close'; true").arg(gateway));
        // Navigating to the exact closing address raises the verify count from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(standin->requestCount("/transaction/verify/" + reference), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > loadsBefore, 10000);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] " + kDeclined));
        // Reloading the same address without changing it raises the count to 3.
        evaluate(window, QStringLiteral("location.reload(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(standin->requestCount("/transaction/verify/" + reference), 3, 10000);
        expectQuietFor(500); // and no second one for the same load
        QCOMPARE(standin->requestCount("/transaction/verify/" + reference), 3);
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), paysBefore);
        window->close();
    }

    // A good card: the gateway sees the right amount and metadata, the service records the
    // payment, and the client lands on the home screen as its only screen.
    void goodCardSubscribesAndLeadsHome()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "inactive@example.com"));
        QCOMPARE(profileActive(), std::optional<qint64>(0));
        // The timings are only printed with qInfo and are never asserted.
        QElapsedTimer clock;
        clock.start();
        WebViewWindow *window = openPaymentWindow(*client);
        qInfo("payment page loaded %lld ms after \"التالي \"", clock.elapsed());
        QVERIFY(window);
        // The main window's size, within the screen that holds it.
        QCOMPARE(window->window()->size(), QSize(1100, 760).boundedTo(client->window->screen()->availableSize()));
        QVERIFY(QTest::qWaitForWindowActive(window->window())); // opens active, over the main window

        // The gateway received the price in hundredths and the metadata.
        const QJsonObject sent = lastTransaction();
        // The default price of 150 is sent in hundredths as 15000.
        QCOMPARE(sent.value("amount").toInteger(), 15000);
        QCOMPARE(sent.value("email").toString(), QStringLiteral("inactive@example.com"));
        const QJsonObject metadata = sent.value("metadata").toObject();
        // value_or("?") makes a missing stored id fail the comparison, instead of comparing
        // against an absent value.
        QCOMPARE(metadata.value("user_id").toString(), client->store().getString(SessionStore::idKey).value_or("?"));
        QCOMPARE(metadata.value("plan_id").toString(), QString::number(controller(*client)->planId()));

        clock.restart();
        pay(window, "4242 4242 4242 4242");
        // The client replaces the stack with the home screen, so the depth is 1.
        QTRY_VERIFY_WITH_TIMEOUT(client->navigator().topRoute() == "/HomeScreen", 15000);
        qInfo("home screen %lld ms after the card was submitted", clock.elapsed());
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->notices().toastText(), QStringLiteral("تم الدفع بنجاح"));
        QCOMPARE(client->notices().toastColor(), QColor(0xFF4CAF50));
        // Once the outcome is known the main window comes forward, so its notices are seen.
        QTRY_VERIFY(client->window->isActive());
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
        QVERIFY(!client->notices().loadingVisible());
        // The service has now used the gateway transaction, and the account reads as active.
        QCOMPARE(lastTransaction().value("used").toBool(), true);
        QCOMPARE(profileActive(), std::optional<qint64>(1));
        if (window)
            window->close();
    }

    // Closing the page unpaid makes the client verify once and drop its record. While a page is
    // open, pressing next starts no second transaction.
    void windowClosedBeforePaying()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "60"));
        // A baseline for pay requests. No step in this test may add one.
        const int pays = standin->requestCount("/api/users/auth/pay");
        PendingPaymentStore &pending = client->app->context->settler().store();

        // The reference is on disk before the page opens.
        WebViewWindow *first = openPaymentWindow(*client);
        QVERIFY(first);
        const QString firstReference = lastTransaction().value("reference").toString();
        // The record exists as soon as the window opens. The raw file is read back once all writes
        // have finished.
        QVERIFY(pending.find(firstReference));
        QTRY_COMPARE(pending.pendingWrites(), 0);
        QFile file(pending.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(firstReference.toUtf8()));
        // The mask keeps only the group and other read bits. An empty result means only the owner
        // can read the file.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // Closed unpaid: the gateway is asked once, the record goes, nothing is shown.
        QSignalSpy closed(first, &WebViewWindow::closed);
        first->close();
        QTRY_COMPARE(closed.size(), 1);
        // Closing the window starts exactly one verification. The unpaid result removes the record
        // and shows no snack.
        QTRY_COMPARE(standin->requestCount("/transaction/verify/" + firstReference), 1);
        QTRY_VERIFY(!pending.find(firstReference));
        QVERIFY(!client->notices().snackPresent());

        // "التالي " again: a new transaction of its own.
        WebViewWindow *second = openPaymentWindow(*client);
        QVERIFY(second);
        const QString reference = lastTransaction().value("reference").toString();
        // The second window has its own reference, different from the first.
        QVERIFY(reference != firstReference);
        QVERIFY(pending.find(reference));
        // While its page is open, "التالي " brings that page back instead of a third charge.
        const int before = int(transactions(*standin).size());
        client->clickButton("nextButton");
        expectQuietFor(500); // no new transaction is started
        QCOMPARE(int(transactions(*standin).size()), before);
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), pays);
        // Closing the second window removes its record as well.
        second->close();
        QTRY_VERIFY(!pending.find(reference));
    }

    // A single 401 from the gateway's initialize call makes the client sign out. The toast is
    // shown, the session is cleared and no payment window is added.
    void refusedInitialisationSignsOut()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com"));
        QVERIFY(standin->postJson("/dev/faults",
            QJsonObject {{"path", "/transaction/initialize"}, {"count", 1}, {"status", 401},
                {"body", QJsonObject {{"status", false}, {"message", "Invalid key"}}}}));
        // The number of windows before the click, compared at the end to show that no payment
        // window opened.
        const int windows = int(client->engine->findChildren<WebViewWindow *>().size());
        client->clickButton("nextButton");
        QTRY_COMPARE(client->notices().toastText(), QStringLiteral("Token expired, plz try again"));
        QVERIFY(client->waitForScreen("EmailSignInScreen"));
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->store().pendingWrites(), 0);
        QVERIFY(!client->store().isLoggedIn());
        QVERIFY(!client->store().getBool(SessionStore::isLoginKey));
        QCOMPARE(client->store().getString(SessionStore::emailKey), std::nullopt);
        QCOMPARE(client->engine->findChildren<WebViewWindow *>().size(), windows);
    }

    // Covers the coupon sheet in turn: local rejection of empty input, a refused code, closing by
    // drag, and an accepted code.
    void coupon()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "60"));
        client->click(client->item("method_coupon"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        QTRY_VERIFY(client->item("applyCouponButton"));
        // waitForCouponSheet succeeds only once the field, or a child of it, has focus.
        QVERIFY(waitForCouponSheet(*client)); // the sheet has risen

        // Blank, or blanks only: a toast, the sheet stays, nothing is sent.
        const int pays = standin->requestCount("/api/users/auth/pay");
        client->clickButton("applyCouponButton");
        QCOMPARE(client->notices().toastText(), QStringLiteral("Enter coupon first!"));
        client->type("couponField", "   ");
        client->clickButton("applyCouponButton");
        QVERIFY(client->item("couponField"));
        QCOMPARE(standin->requestCount("/api/users/auth/pay"), pays);

        // A spent coupon: the service's message, the text kept for the next opening.
        client->item("couponField")->setProperty("text", QString());
        client->type("couponField", "RUVO-SPENT");
        // Matches any critical "[Error] " line, whatever the service's refusal message is.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] "));
        client->clickButton("applyCouponButton");
        // A refusal closes the sheet and shows a snack. The screen and the coupon choice both
        // stay.
        QTRY_VERIFY(!client->item("couponField"));
        QTRY_VERIFY(client->notices().snackPresent());
        QVERIFY(!client->notices().snackMessage().isEmpty());
        QTRY_VERIFY(!client->notices().loadingVisible());
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QCOMPARE(controller(*client)->chosenKey(), QStringLiteral("coupon"));
        client->notices().closeSnack(); // it lies over the button
        QTRY_VERIFY(!client->notices().snackPresent());
        // Reopening shows the refused code still in the field.
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        QCOMPARE(client->item("couponField")->property("text").toString(), QStringLiteral("RUVO-SPENT"));

        // Dragged down, the sheet closes without sending; the text is still there next time.
        QVERIFY(waitForCouponSheet(*client)); // risen: the drag starts on it
        QQuickItem *field = client->item("couponField");
        // The press starts 20 pixels above the field's top edge, at its horizontal middle, so it
        // lands on the sheet itself.
        QPoint at = field->mapToScene(QPointF(field->width() / 2, -20)).toPoint();
        QTest::mousePress(client->window, Qt::LeftButton, {}, at);
        // Ten moves of 15 pixels drag the sheet 150 pixels down, 10 ms apart. Releasing closes it
        // without sending anything.
        for (int step = 0; step < 10; ++step) {
            at += QPoint(0, 15);
            QTest::mouseMove(client->window, at, 10);
        }
        QTest::mouseRelease(client->window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!client->item("couponField"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("couponField"));
        QCOMPARE(client->item("couponField")->property("text").toString(), QStringLiteral("RUVO-SPENT"));

        // The demo coupon: subscribed, home as the only screen.
        client->item("couponField")->setProperty("text", QString());
        client->type("couponField", "RUVO-DEMO-2026");
        client->clickButton("applyCouponButton");
        QTRY_VERIFY_WITH_TIMEOUT(client->navigator().topRoute() == "/HomeScreen", 10000);
        QCOMPARE(client->navigator().depth(), 1);
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
        QVERIFY(!client->notices().loadingVisible());
    }

    // Refused, the sheet gives the focus back to "التالي "; opened again, its
    // kept text is selected, so what is typed replaces it.
    void couponOpenedAgain_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    // Each row opens and applies the coupon either by keyboard (Space on next, Return in the
    // field) or by mouse clicks.
    void couponOpenedAgain()
    {
        QFETCH(bool, keyboard);
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "60"));
        client->click(client->item("method_coupon"));
        QQuickItem *next = client->item("nextButton");
        // The lambda opens the sheet with the chosen input and reports whether the field received
        // focus.
        const auto open = [&] {
            if (keyboard) {
                next->forceActiveFocus(Qt::TabFocusReason);
                QTest::keyClick(client->window, Qt::Key_Space);
            } else {
                client->click(next);
            }
            return waitForCouponSheet(*client);
        };
        const auto apply = [&] {
            if (keyboard)
                QTest::keyClick(client->window, Qt::Key_Return);
            else
                client->clickButton("applyCouponButton");
        };

        QVERIFY(open());
        // The sheet has just given focus to the field, so the text goes there.
        client->typeText("WRONG-CODE");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] "));
        apply();
        QTRY_VERIFY(!client->item("couponField"));
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("الكوبون غير صالح"));
        QTRY_VERIFY(!client->notices().loadingVisible());
        // After the refusal, focus returns to the next button and stays there for the quiet
        // period.
        QTRY_COMPARE(client->window->activeFocusItem(), next);
        expectQuietFor(300); // nothing takes it away afterwards
        QCOMPARE(client->window->activeFocusItem(), next);
        client->notices().closeSnack(); // it lies over the button
        QTRY_VERIFY(!client->notices().snackPresent());

        QVERIFY(open());
        // Its inner text input carries the selection and cursor properties checked below.
        QQuickItem *input = client->item("couponField")->property("inputItem").value<QQuickItem *>();
        QVERIFY(input);
        QCOMPARE(input->property("selectedText").toString(), QStringLiteral("WRONG-CODE"));
        // The kept code is fully selected and the cursor sits at its end. "WRONG-CODE" is 5 + 1 +
        // 4 = 10 characters long.
        QCOMPARE(input->property("cursorPosition").toInt(), 10);
        // Typing replaces the selection, so the controller holds only the new code.
        client->typeText("RUVO-DEMO-2026");
        QCOMPARE(controller(*client)->couponText(), QStringLiteral("RUVO-DEMO-2026"));
        apply();
        QTRY_VERIFY_WITH_TIMEOUT(client->navigator().topRoute() == "/HomeScreen", 10000);
        QTRY_COMPARE(client->notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"));
    }

    void teleLink()
    {
        QTemporaryDir dir;
        auto client = openClient(dir);
        QVERIFY(openPaymentScreen(*client, *standin, "active@example.com", "20"));
        client->click(client->item("method_telelink"));
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("teleLinkCloseButton"));
        const QJsonArray orders = QJsonDocument::fromJson(fetch(standin->serviceUrl("/dev/orders"))).array();
        const QString order = QString::number(orders.last().toObject().value("id").toInteger());
        QCOMPARE(client->item("orderNumber")->property("text").toString(), order);
        QVERIFY(client->showsText("TeleLink Pay"));
        QVERIFY(client->showsText("  يمكنك الذهاب لآقرب مكان والدفع من خلال TeleLink "));
        QVERIFY(client->showsText("رقم الطلب الخاص بك هو " + order));
        QVERIFY(!client->notices().loadingVisible());
        // The dialog keeps the focus (on "تم") once the loading overlay has gone.
        QTRY_COMPARE_WITH_TIMEOUT(client->window->activeFocusItem(), client->item("teleLinkDoneButton"), 10000);
        expectQuietFor(300); // nothing takes it away afterwards
        QCOMPARE(client->window->activeFocusItem(), client->item("teleLinkDoneButton"));

        // The close button: back on the payment screen, TeleLink still chosen.
        client->clickButton("teleLinkCloseButton");
        QTRY_VERIFY(!client->item("teleLinkCloseButton"));
        QCOMPARE(client->navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QVERIFY(client->item("method_telelink")->property("checked").toBool());

        // Again: a new order; "تم" leads home, alone on the stack.
        client->clickButton("nextButton");
        QTRY_VERIFY(client->item("teleLinkDoneButton"));
        // A second opening creates a new order, so the number shown differs from the first.
        QTRY_VERIFY(client->item("orderNumber")->property("text").toString() != order);
        // Opened: the dialog gives "تم" the focus once it is in place.
        QTRY_COMPARE_WITH_TIMEOUT(client->window->activeFocusItem(), client->item("teleLinkDoneButton"), 10000);
        client->clickButton("teleLinkDoneButton");
        QVERIFY(client->waitForScreen("HomeScreen"));
        QCOMPARE(client->navigator().depth(), 1);
    }
};

// Runs every private slot of TestPaymentFlow, and passes argv so the command line can select
// functions.
int main(int argc, char *argv[])
{
    // The WebEngine Quick setup has to run before the QGuiApplication is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestPaymentFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_flow.moc"
