// A card payment interrupted between "the gateway took the money" and "the
// service recorded it": each answer lost on the way, the payment window closed
// early, the service refusing. In every case the account ends active exactly
// when the money was taken, the transaction is used once, nothing is charged
// twice, and success is said only once the service has the payment.
#include "payment_client.h"

#include "app/app_context.h"
#include "payments/payment_settler.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace PaymentRoad;

namespace {

const QString kEmail = QStringLiteral("inactive@example.com");
const QString kPaidToast = QStringLiteral("تم الدفع بنجاح");

} // namespace

class TestPaymentRecovery : public QObject
{
    Q_OBJECT

    // Every case starts with its own stand-in (the demo account not yet active)
    // and a client session signed in as that account.
    std::unique_ptr<StandinProcess> m_standin;
    std::unique_ptr<QTemporaryDir> m_dir;

    QJsonObject fault(const QString &path, QJsonObject rest)
    {
        rest.insert("path", path);
        if (!rest.contains("count"))
            rest.insert("count", 1);
        return rest;
    }

private slots:
    void init()
    {
        m_standin = std::make_unique<StandinProcess>(QString(), QStringList {QStringLiteral("--faults")});
        QVERIFY2(m_standin->start(), qPrintable(m_standin->error()));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_standin->writeSignedInSession(m_dir->path(), kEmail));
    }

    void cleanup()
    {
        m_standin.reset();
        m_dir.reset();
    }

    void answerLostOrWindowClosed_data()
    {
        QTest::addColumn<QString>("faultPath"); // "verify" stands for the transaction's own path
        QTest::addColumn<QJsonObject>("faultSpec");
        QTest::addColumn<bool>("closeWindowWhenPaid");

        QTest::newRow("verification dropped") << "verify" << QJsonObject {{"close", true}} << false;
        QTest::newRow("verification unusable") << "verify" << QJsonObject {{"status", 500}, {"body", "down"}} << false;
        QTest::newRow("recording dropped before the service")
            << "/api/users/auth/pay" << QJsonObject {{"close", true}, {"count", 2}} << false;
        QTest::newRow("recording taken, its answer lost")
            << "/api/users/auth/pay" << QJsonObject {{"close", true}, {"process", true}} << false;
        QTest::newRow("service failing") << "/api/users/auth/pay"
                                         << QJsonObject {{"status", 503}, {"body", "busy"}, {"count", 2}} << false;
        QTest::newRow("service failing with its own words")
            << "/api/users/auth/pay"
            << QJsonObject {{"status", 500}, {"count", 2},
                   {"body",
                       QJsonObject {{"success", false}, {"message", "تعذر تسجيل الاشتراك"}, {"data", QJsonValue()}}}}
            << false;
        QTest::newRow("window closed before the closing address") << "/close" << QJsonObject {{"delay", 60000}} << true;
    }

    void answerLostOrWindowClosed()
    {
        QFETCH(QString, faultPath);
        QFETCH(QJsonObject, faultSpec);
        QFETCH(bool, closeWindowWhenPaid);

        StandinProcess &standin = *m_standin;
        const QTemporaryDir &dir = *m_dir;
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(openPaymentScreenSignedIn(client, "20"));
        PaymentSettler &settler = client.app->context->settler();

        QPointer<WebViewWindow> window = openPaymentWindow(client);
        QVERIFY(window);
        const QString reference = lastTransaction(standin).value("reference").toString();
        const QString path = faultPath == "verify" ? "/transaction/verify/" + reference : faultPath;
        QVERIFY(standin.postJson("/dev/faults", fault(path, faultSpec)));

        // Whatever is said on the way, "paid" is not said before the service has it.
        bool paidToastBeforeRecorded = false;
        QObject guard;
        QObject::connect(&client.notices(), &Notices::toastChanged, &guard, [&] {
            if (client.notices().toastText() == kPaidToast && settler.store().find(reference))
                paidToastBeforeRecorded = true;
        });
        QElapsedTimer sincePaid;
        sincePaid.start();
        pay(window, "4242 4242 4242 4242");
        if (closeWindowWhenPaid) {
            QTRY_COMPARE_WITH_TIMEOUT(
                lastTransaction(standin).value("status").toString(), QStringLiteral("success"), 15000);
            window->close();
        }

        QTRY_COMPARE_WITH_TIMEOUT(client.navigator().topRoute(), QStringLiteral("/HomeScreen"), 30000);
        qInfo("active %lld ms after the page was paid", sincePaid.elapsed());
        QCOMPARE(client.navigator().depth(), 1);
        QTRY_VERIFY(settler.store().all().isEmpty());
        QTRY_COMPARE(settler.store().pendingWrites(), 0);
        QCOMPARE(profileActive(), std::optional<qint64>(1));
        const Charges money = charges(standin, kEmail);
        QCOMPARE(money.paid, 1);
        QCOMPARE(money.used, 1);
        QVERIFY(!paidToastBeforeRecorded);
        if (window)
            window->close();
    }

    // A subscribed account renews; the service records it and the answer is
    // lost. The next try hears "already used": that is the earlier try
    // recorded, not a refusal.
    void renewalWithItsAnswerLostIsRecorded()
    {
        StandinProcess &standin = *m_standin;
        const QTemporaryDir dir;
        const QString email = QStringLiteral("active@example.com");
        QVERIFY(standin.writeSignedInSession(dir.path(), email));
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(client.waitForScreen("HomeScreen", 15000));
        client.navigator().push("PlansScreen", {}, Navigator::FreshControllers);
        QVERIFY(openPaymentScreenSignedIn(client, "20"));
        PaymentSettler &settler = client.app->context->settler();
        QPointer<WebViewWindow> window = openPaymentWindow(client);
        QVERIFY(window);
        QVERIFY(standin.postJson("/dev/faults", fault("/api/users/auth/pay", {{"close", true}, {"process", true}})));
        bool refusalShown = false;
        QObject guard;
        QObject::connect(&client.notices(), &Notices::snackChanged, &guard, [&] {
            if (client.notices().snackKind() == Notices::SnackKind::Error)
                refusalShown = true;
        });
        QElapsedTimer sincePaid;
        sincePaid.start();
        pay(window, "4242 4242 4242 4242");
        QTRY_VERIFY_WITH_TIMEOUT(standin.requestCount("/api/users/auth/pay") >= 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(settler.store().all().isEmpty(), 20000);
        qInfo("recorded %lld ms after the page was paid", sincePaid.elapsed());
        QTRY_COMPARE(client.navigator().topRoute(), QStringLiteral("/HomeScreen"));
        QTRY_COMPARE(client.notices().toastText(), kPaidToast);
        QVERIFY(!refusalShown);
        QVERIFY(!client.item("pendingPaymentPanel"));
        const Charges money = charges(standin, email);
        QCOMPARE(money.paid, 1);
        QCOMPARE(money.used, 1);
        window->close();
    }

    // Paid on the page, the client gone before it verified, then its record
    // damaged on disk. Where its reference can still be read, the gateway
    // tells what it was and it is recorded as any other; otherwise the parent
    // is told, with the contacts, and no card payment starts until the parent
    // chooses one.
    void damagedRecordIsToldBeforeAnyNewCharge_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("settlesByItself");
        QTest::newRow("file cut in half") << "half" << false;
        QTest::newRow("file cut just after the reference") << "cut-after-reference" << true;
        QTest::newRow("file emptied") << "empty" << false;
        QTest::newRow("amount written as text, beside a good record") << "amount-text" << true;
    }

    void damagedRecordIsToldBeforeAnyNewCharge()
    {
        QFETCH(QString, damage);
        QFETCH(bool, settlesByItself);
        StandinProcess &standin = *m_standin;
        const QTemporaryDir &dir = *m_dir;
        QString reference;
        QString path;
        {
            ClientWindow client(standin.clientConfig(dir.path()));
            QVERIFY(openPaymentScreenSignedIn(client, "20"));
            QPointer<WebViewWindow> window = openPaymentWindow(client);
            QVERIFY(window);
            reference = lastTransaction(standin).value("reference").toString();
            QVERIFY(standin.postJson("/dev/faults", fault("/transaction/verify/" + reference, {{"delay", 60000}})));
            pay(window, "4242 4242 4242 4242");
            QTRY_VERIFY_WITH_TIMEOUT(standin.requestCount("/transaction/verify/" + reference) > 0, 20000);
            QTRY_COMPARE(client.app->context->settler().store().pendingWrites(), 0);
            path = client.app->context->settler().store().filePath();
            window->close();
        }
        QVERIFY(standin.postJson("/dev/faults", QJsonObject {{"clear", true}}));
        QCOMPARE(charges(standin, kEmail).paid, 1);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains(reference.toUtf8()));
        if (damage == "half") {
            bytes.truncate(bytes.size() / 2);
        } else if (damage == "cut-after-reference") {
            bytes.truncate(bytes.indexOf(reference.toUtf8()) + reference.size() + 1);
        } else if (damage == "empty") {
            bytes.clear();
        } else {
            // Another account's TeleLink order beside it stays readable.
            QJsonObject root = QJsonDocument::fromJson(bytes).object();
            QJsonArray list = root.value("payments").toArray();
            QJsonObject record = list.first().toObject();
            record.insert("amount", QString::number(record.value("amount").toInteger()));
            list.replace(0, record);
            list.append(QJsonObject {{"reference", "telelink-order-77"}, {"plan_id", 1}, {"method", "telelink"},
                {"amount", 0}, {"account", "999"}, {"state", "started"}, {"created_at", "2026-12-01T10:00:00Z"}});
            root.insert("payments", list);
            bytes = QJsonDocument(root).toJson();
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        ClientWindow client(standin.clientConfig(dir.path()));
        PaymentSettler &settler = client.app->context->settler();
        if (settlesByItself) {
            QTRY_COMPARE_WITH_TIMEOUT(client.navigator().topRoute(), QStringLiteral("/HomeScreen"), 30000);
            QTRY_VERIFY(!settler.store().find(reference));
            if (damage == "amount-text") // another account's record, untouched
                QVERIFY(settler.store().find("telelink-order-77"));
            QVERIFY(!settler.waiting());
            const Charges money = charges(standin, kEmail);
            QCOMPARE(money.paid, 1);
            QCOMPARE(money.used, 1);
            return;
        }
        QVERIFY(client.waitForScreen("PlansScreen", 15000));
        QTRY_VERIFY(client.item("pendingPaymentPanel"));
        QVERIFY(client.showsText("تعذرت قراءة سجل دفعة سابقة"));
        QVERIFY(client.item("pendingPaymentContacts")
                    ->property("text")
                    .toString()
                    .contains(standin.setting("RUVO_SUPPORT_PHONE1")));
        // Nothing on offer that would charge again, and nothing charged.
        QVERIFY(!client.item("planCard"));
        QVERIFY(!client.item("pendingPaymentRetry"));
        const int transactionsBefore = int(transactions(standin).size());

        // The parent's choice, by keyboard.
        QQuickItem *payAgain = client.item("pendingPaymentPayAgain");
        QVERIFY(payAgain);
        for (int tabs = 0; tabs < 12 && !payAgain->hasActiveFocus(); ++tabs)
            QTest::keyClick(client.window, Qt::Key_Tab);
        QVERIFY(payAgain->hasActiveFocus());
        QTest::keyClick(client.window, Qt::Key_Space);
        QTRY_VERIFY(!client.item("pendingPaymentPanel"));
        QVERIFY(openPaymentScreenSignedIn(client, "20"));
        QVERIFY(client.item("nextButton"));
        QCOMPARE(int(transactions(standin).size()), transactionsBefore);
        QCOMPARE(profileActive(), std::optional<qint64>(0));
    }

    // Paid, and the service cannot be reached for good: the payment is shown
    // instead of a new charge, survives a restart, and the retry settles it.
    void waitingPaymentIsShownAndRetried()
    {
        StandinProcess &standin = *m_standin;
        const QTemporaryDir &dir = *m_dir;
        {
            ClientWindow client(standin.clientConfig(dir.path()));
            QVERIFY(openPaymentScreenSignedIn(client, "60"));
            // As a keyboard user leaves it: the focus on "التالي ".
            client.item("nextButton")->forceActiveFocus(Qt::TabFocusReason);
            QPointer<WebViewWindow> window = openPaymentWindow(client);
            QVERIFY(window);
            QVERIFY(standin.postJson(
                "/dev/faults", fault("/api/users/auth/pay", {{"status", 503}, {"body", "down"}, {"count", 1000}})));
            pay(window, "4242 4242 4242 4242");
            QTRY_VERIFY_WITH_TIMEOUT(client.item("pendingPaymentPanel"), 15000);
            QTRY_VERIFY(client.notices().snackMessage().startsWith("تم استلام دفعتك"));
            QCOMPARE(client.notices().snackKind(), Notices::SnackKind::Success); // money received is good news
            QVERIFY(client.notices().toastText() != kPaidToast);
            QCOMPARE(client.item("pendingPaymentAmount")->property("text").toString(), QStringLiteral("₪ 60"));
            QVERIFY(client.showsText("دفعتك قيد التأكيد"));
            QVERIFY(!client.item("nextButton")); // no second charge on offer
            // The focus does not stay on the hidden "التالي ".
            QTRY_VERIFY(!client.window->activeFocusItem() || client.window->activeFocusItem()->isVisible());
            window->close();
            client.notices().closeSnack();
            QTRY_VERIFY(!client.notices().snackPresent());
            client.navigator().back();
            QVERIFY(client.waitForScreen("PlansScreen"));
            QTRY_VERIFY(client.item("pendingPaymentPanel"));
            QVERIFY(!client.item("planCard"));
            QTRY_COMPARE(client.app->context->settler().store().pendingWrites(), 0);
        }

        // The next start shows it again; once the service is back, the retry records it.
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(client.waitForScreen("PlansScreen", 15000));
        QTRY_VERIFY(client.item("pendingPaymentPanel"));
        // The retry while the service is still down: asked again, and told so.
        client.notices().closeSnack();
        QTRY_VERIFY(!client.notices().snackPresent());
        const int recordings = standin.requestCount("/api/users/auth/pay");
        QVERIFY(client.item("pendingPaymentRetry"));
        client.clickButton("pendingPaymentRetry");
        QTRY_VERIFY(standin.requestCount("/api/users/auth/pay") > recordings);
        QTRY_VERIFY(client.notices().snackMessage().startsWith("تم استلام دفعتك"));
        // Once it is back, the retry (or the back-off, whichever comes first) records it.
        QVERIFY(standin.postJson("/dev/faults", QJsonObject {{"clear", true}}));
        if (QQuickItem *retry = client.item("pendingPaymentRetry"))
            client.click(retry);
        QTRY_COMPARE_WITH_TIMEOUT(client.navigator().topRoute(), QStringLiteral("/HomeScreen"), 40000);
        QTRY_COMPARE(client.notices().toastText(), kPaidToast);
        QVERIFY(client.app->context->settler().store().all().isEmpty());
        const Charges money = charges(standin, kEmail);
        QCOMPARE(money.paid, 1);
        QCOMPARE(money.used, 1);
    }

    // A coupon or TeleLink request whose answer is lost is not sent again; the
    // account's state tells whether it took effect.
    void couponOrTeleLinkAnswerLost_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("tookEffect");
        QTest::newRow("coupon taken, answer lost") << "coupon" << true;
        QTest::newRow("TeleLink dropped before the service") << "telelink" << false;
    }

    void couponOrTeleLinkAnswerLost()
    {
        QFETCH(QString, method);
        QFETCH(bool, tookEffect);
        StandinProcess &standin = *m_standin;
        const QTemporaryDir &dir = *m_dir;
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(openPaymentScreenSignedIn(client, "20"));
        QVERIFY(standin.postJson("/dev/faults",
            fault("/api/users/auth/pay",
                tookEffect ? QJsonObject {{"close", true}, {"process", true}} : QJsonObject {{"close", true}})));
        const int profileReads = standin.requestCount("/api/users/auth/profile");
        client.click(client.item("method_" + method));
        client.clickButton("nextButton");
        if (method == "coupon") {
            QVERIFY(waitForCouponSheet(client));
            client.type("couponField", "RUVO-DEMO-2026");
            client.clickButton("applyCouponButton");
        }
        QTRY_VERIFY_WITH_TIMEOUT(client.notices().snackPresent(), 15000);
        if (tookEffect) {
            QTRY_COMPARE_WITH_TIMEOUT(client.navigator().topRoute(), QStringLiteral("/HomeScreen"), 15000);
            // After the error, shown for as long as it takes to read.
            QTRY_COMPARE_WITH_TIMEOUT(client.notices().snackMessage(), QStringLiteral("تم الاشتراك بنجاح"), 20000);
        } else {
            // The account is read once the answer is lost; nothing else follows.
            QTRY_VERIFY(standin.requestCount("/api/users/auth/profile") > profileReads);
            QTRY_VERIFY(!client.notices().loadingVisible());
            QCOMPARE(client.navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
            QVERIFY(!client.item("teleLinkCloseButton"));
        }
        QVERIFY(!client.notices().loadingVisible());
        QCOMPARE(standin.requestCount("/api/users/auth/pay"), 1);
        QCOMPARE(profileActive(), std::optional<qint64>(tookEffect ? 1 : 0));
    }

    // A TeleLink order number the user may not have noted: shown again after a
    // restart, until the account is active.
    void teleLinkOrderIsShownAgain()
    {
        StandinProcess &standin = *m_standin;
        const QTemporaryDir &dir = *m_dir;
        QString order;
        {
            ClientWindow client(standin.clientConfig(dir.path()));
            QVERIFY(openPaymentScreenSignedIn(client, "20"));
            QVERIFY(!client.item("earlierTeleLinkOrder"));
            client.click(client.item("method_telelink"));
            client.clickButton("nextButton");
            QTRY_VERIFY(client.item("orderNumber"));
            order = client.item("orderNumber")->property("text").toString();
            QTRY_COMPARE(client.app->context->settler().store().pendingWrites(), 0);
        }
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(openPaymentScreenSignedIn(client, "20"));
        QTRY_VERIFY(client.item("earlierTeleLinkOrder"));
        QVERIFY(client.item("earlierTeleLinkOrder")->property("text").toString().endsWith(" " + order));
        QVERIFY(client.item("nextButton")); // a card payment is still on offer

        // Subscribed (here by coupon): the number is no longer kept.
        client.click(client.item("method_coupon"));
        client.clickButton("nextButton");
        QVERIFY(waitForCouponSheet(client));
        client.type("couponField", "RUVO-DEMO-2026");
        client.clickButton("applyCouponButton");
        QTRY_COMPARE_WITH_TIMEOUT(client.navigator().topRoute(), QStringLiteral("/HomeScreen"), 10000);
        QTRY_VERIFY(client.app->context->settler().store().all().isEmpty());
    }

    // Paid, and the service refuses the subscription: its words (as plain
    // text), the contact details, and no success of any kind.
    void refusedRecordingIsShownNotCelebrated()
    {
        StandinProcess &standin = *m_standin;
        const QTemporaryDir &dir = *m_dir;
        ClientWindow client(standin.clientConfig(dir.path()));
        QVERIFY(openPaymentScreenSignedIn(client, "20"));
        QPointer<WebViewWindow> window = openPaymentWindow(client);
        QVERIFY(window);
        QVERIFY(standin.postJson("/dev/faults",
            fault("/api/users/auth/pay",
                {{"status", 200}, {"count", 1000},
                    {"body", QJsonObject {{"success", false}, {"message", "<b>الاشتراك مرفوض</b>"}}}})));
        QTest::ignoreMessage(QtCriticalMsg, "[Error] <b>الاشتراك مرفوض</b>");
        pay(window, "4242 4242 4242 4242");
        QTRY_VERIFY_WITH_TIMEOUT(client.item("pendingPaymentPanel"), 15000);
        QTRY_COMPARE(client.notices().snackMessage(), QStringLiteral("<b>الاشتراك مرفوض</b>"));
        QVERIFY(client.item("pendingPaymentDetail")->property("text").toString().contains("<b>الاشتراك مرفوض</b>"));
        QCOMPARE(client.item("pendingPaymentDetail")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(client.item("pendingPaymentContacts")
                    ->property("text")
                    .toString()
                    .contains(standin.setting("RUVO_SUPPORT_PHONE1")));
        QVERIFY(client.notices().toastText() != kPaidToast);
        QCOMPARE(client.navigator().topRoute(), QStringLiteral("/PaymentMethodScreen"));
        QCOMPARE(profileActive(), std::optional<qint64>(0));
        QCOMPARE(charges(standin, kEmail).paid, 1);
        window->close();
    }
};

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestPaymentRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_recovery.moc"
