// The client killed at each point of a card payment, then started again with
// the same data folder: in every row the account ends active exactly when the
// gateway took the money, the transaction is used once, and nothing is
// charged twice.
#include "payment_client.h"

#include "app/app_context.h"
#include "payments/payment_settler.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

// Imports the statically linked QML plugin so the QML loaded by ClientWindow can resolve its types
// in this test executable.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace PaymentRoad;

namespace {

const QString kEmail = QStringLiteral("inactive@example.com");

// Each value names the moment in a card payment at which the child client is killed.
enum class KillPoint { AfterInitialisation, AfterPagePaid, VerificationHeld, RecordingHeld, RecordingUnanswered };

} // namespace

// Registers KillPoint as a metatype so QTest::addColumn and QFETCH can carry it in a data row.
Q_DECLARE_METATYPE(KillPoint)

class TestPaymentKills : public QObject
{
    Q_OBJECT

private slots:
    // Only the AfterInitialisation row expects no money taken, because that row never creates the
    // go file and so never pays.
    void killedAndStartedAgain_data()
    {
        QTest::addColumn<KillPoint>("point");
        QTest::addColumn<bool>("moneyTaken");
        QTest::newRow("after the initialise answer") << KillPoint::AfterInitialisation << false;
        QTest::newRow("after the page took the payment") << KillPoint::AfterPagePaid << true;
        QTest::newRow("while the verification is held") << KillPoint::VerificationHeld << true;
        QTest::newRow("while users/auth/pay is held") << KillPoint::RecordingHeld << true;
        QTest::newRow("after users/auth/pay was taken, before its answer") << KillPoint::RecordingUnanswered << true;
    }

    void killedAndStartedAgain()
    {
        QFETCH(KillPoint, point);
        QFETCH(bool, moneyTaken);

        StandinProcess standin(QString(), {QStringLiteral("--faults")});
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        QTemporaryDir dir;
        // The signed-in session goes into the temporary folder before the child starts, so the
        // child and the restarted ClientWindow share one data folder.
        QVERIFY(standin.writeSignedInSession(dir.path(), kEmail));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(standin.settings());
        env.insert("RUVO_DATA_DIR", dir.path());
        env.insert("RUVO_SECRET_STORE", "file");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString go = dir.filePath("go");
        child.start(PAYMENT_CHILD, {"20", go});
        QByteArray output;
        const auto saw = [&](const QByteArray &line) {
            output += child.readAll();
            return output.contains(line) || output.contains("# failed");
        };
        QVERIFY2(QTest::qWaitFor([&] { return saw("# window-open"); }, 90000), output.right(2000).constData());
        QVERIFY2(!output.contains("# failed"), output.right(2000).constData());
        // Read once the window is open, this reference is the transaction the child initialised.
        // Every held path and store lookup below is keyed on it.
        const QString reference = lastTransaction(standin).value("reference").toString();
        QVERIFY(!reference.isEmpty());

        // Each fault applies to one request (count 1) on the given path. The caller adds how it is
        // held, by delay and/or closed connection.
        const auto hold = [&](const QString &path, const QJsonObject &how) {
            QJsonObject fault = how;
            fault.insert("path", path);
            fault.insert("count", 1);
            return standin.postJson("/dev/faults", fault);
        };
        // Opening for writing creates the go file whose path the child was started with. Each row
        // that expects money taken creates it before waiting.
        const auto payNow = [&] {
            QFile file(go);
            return file.open(QIODevice::WriteOnly);
        };
        const auto status = [&] { return lastTransaction(standin).value("status").toString(); };
        switch (point) {
        case KillPoint::AfterInitialisation:
            break;
        case KillPoint::AfterPagePaid:
            // The closing address is held for 60 s, so the gateway reports success while the page
            // never reaches /close before the kill.
            QVERIFY(hold("/close", {{"delay", 60000}}));
            QVERIFY(payNow());
            QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("success"), 20000);
            break;
        case KillPoint::VerificationHeld:
            QVERIFY(hold("/transaction/verify/" + reference, {{"delay", 60000}}));
            QVERIFY(payNow());
            QTRY_VERIFY_WITH_TIMEOUT(standin.requestCount("/transaction/verify/" + reference) > 0, 20000);
            break;
        case KillPoint::RecordingHeld: // the service has not taken it
            QVERIFY(hold("/api/users/auth/pay", {{"close", true}, {"delay", 60000}}));
            QVERIFY(payNow());
            QTRY_VERIFY_WITH_TIMEOUT(standin.requestCount("/api/users/auth/pay") > 0, 20000);
            break;
        case KillPoint::RecordingUnanswered: // the service has it; the answer is held
            QVERIFY(hold("/api/users/auth/pay", {{"delay", 60000}}));
            QVERIFY(payNow());
            // The transaction turning used shows the service recorded the payment while its answer
            // is still held.
            QTRY_VERIFY_WITH_TIMEOUT(lastTransaction(standin).value("used").toBool(), 20000);
            break;
        }
        // Every hold lasts 60 s, longer than any 20 s wait above, so the held request is still
        // pending when the child dies.
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // Faults are cleared before the restart so the new client's requests succeed. The count
        // taken next is the baseline for the no-money check.
        QVERIFY(standin.postJson("/dev/faults", QJsonObject {{"clear", true}}));
        const int recordingsBefore = standin.requestCount("/api/users/auth/pay");

        ClientWindow client(standin.clientConfig(dir.path()));
        PaymentSettler &settler = client.app->context->settler();
        QVERIFY(settler.store().find(reference)); // the record survived the kill
        // An empty store means the restarted client settled the surviving record rather than
        // dropping it unsettled.
        QTRY_VERIFY_WITH_TIMEOUT(settler.store().all().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(client.navigator().topRoute(),
            moneyTaken ? QStringLiteral("/HomeScreen") : QStringLiteral("/PlansScreen"), 30000);
        QTRY_COMPARE(settler.store().pendingWrites(), 0);
        // The profile ends active (1) exactly when the gateway took the money, and inactive (0)
        // otherwise.
        QCOMPARE(profileActive(), std::optional<qint64>(moneyTaken ? 1 : 0));
        const Charges money = charges(standin, kEmail);
        // One paid and one used charge when money was taken. For the untaken row, both are 0 and
        // the count check below confirms no recording request followed the restart.
        QCOMPARE(money.paid, moneyTaken ? 1 : 0);
        QCOMPARE(money.used, moneyTaken ? 1 : 0);
        if (!moneyTaken)
            QCOMPARE(standin.requestCount("/api/users/auth/pay"), recordingsBefore);
    }
};

int main(int argc, char *argv[])
{
    // WebEngine Quick must be initialised before the QGuiApplication is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestPaymentKills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_kills.moc"
