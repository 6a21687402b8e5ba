// The payments in progress against real files damaged by hand: a record of
// money taken is never dropped, what cannot be read is kept as it was found
// and told, and one bad record never takes the others with it.
#include "payments/pending_payment_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAccount = QStringLiteral("42");

PendingPayment payment(const QString &reference, qint64 amount)
{
    PendingPayment p;
    p.reference = reference;
    p.planId = 2;
    p.amount = amount;
    p.account = kAccount;
    p.createdAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    p.state = PendingPayment::State::Paid;
    return p;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Two good records, as the client writes them.
QByteArray goodFile(const QString &folder)
{
    PendingPaymentStore store(folder);
    store.open();
    store.put(payment(QStringLiteral("REFAAA111"), 2000));
    store.put(payment(QStringLiteral("REFBBB222"), 6000));
    bool written = false;
    store.put(payment(QStringLiteral("REFBBB222"), 6000), [&](bool ok) { written = ok; });
    if (!QTest::qWaitFor([&] { return written; }, 5000))
        return {};
    return fileBytes(store.filePath());
}

QStringList references(const QList<PendingPayment> &payments)
{
    QStringList list;
    for (const PendingPayment &p : payments)
        list.append(p.reference);
    return list;
}

} // namespace

class TestPendingPayments : public QObject
{
    Q_OBJECT

private slots:
    void damagedFileKeepsWhatItCan_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("readable"); // records that settle as usual
        QTest::addColumn<QString>("toldReference"); // the reference the user is shown, if any
        QTest::addColumn<bool>("setAside"); // the file itself moved aside, unchanged

        QTest::newRow("cut after the first record") << "cut-after-first" << QStringList {"REFAAA111"} << "" << true;
        QTest::newRow("cut in half") << "half" << QStringList {"REFAAA111"} << "" << true;
        QTest::newRow("emptied") << "empty" << QStringList {} << "" << true;
        QTest::newRow("not JSON at all") << "garbage" << QStringList {} << "" << true;
        QTest::newRow("an amount written as text")
            << "amount-text" << QStringList {"REFAAA111"} << "REFBBB222" << false;
        QTest::newRow("a state this client does not know")
            << "unknown-state" << QStringList {"REFAAA111"} << "REFBBB222" << false;
        QTest::newRow("a record that is not an object") << "not-object" << QStringList {"REFAAA111"} << "" << false;
    }

    void damagedFileKeepsWhatItCan()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, readable);
        QFETCH(QString, toldReference);
        QFETCH(bool, setAside);

        QTemporaryDir dir;
        const QByteArray good = goodFile(dir.path());
        QVERIFY(good.contains("REFBBB222"));
        QByteArray damaged = good;
        if (damage == "cut-after-first")
            damaged = good.left(good.indexOf("REFAAA111") + good.mid(good.indexOf("REFAAA111")).indexOf('}') + 1);
        else if (damage == "half")
            damaged = good.left(good.size() / 2 + good.size() / 4); // into the second record
        else if (damage == "empty")
            damaged.clear();
        else if (damage == "garbage")
            damaged = "\x00\xff not a payments file";
        else if (damage == "amount-text")
            damaged.replace("\"amount\": 6000", "\"amount\": \"6000\"");
        else if (damage == "unknown-state")
            damaged.replace(
                good.lastIndexOf("\"state\""), qsizetype(sizeof("\"state\": \"paid\"") - 1), "\"state\": \"queued\"");
        else if (damage == "not-object")
            damaged = QJsonDocument(QJsonObject {{"payments",
                                        QJsonArray {QJsonDocument::fromJson(good)["payments"][0].toObject(),
                                            QJsonValue("REFCCC333 paid 50")}}})
                          .toJson();
        QVERIFY(damaged != good);
        const QString path = QDir(dir.path()).filePath("pending-payments.json");
        QVERIFY(writeFile(path, damaged));

        PendingPaymentStore store(dir.path());
        store.open();
        QCOMPARE(references(store.all()), readable);
        // Whatever could not be read is told, to this account.
        const QList<UnreadablePayment> told = store.unreadableFor(kAccount);
        QVERIFY(!told.isEmpty());
        QStringList toldReferences;
        for (const UnreadablePayment &u : told)
            toldReferences.append(u.reference);
        QVERIFY2(
            toldReference.isEmpty() || toldReferences.contains(toldReference), qPrintable(toldReferences.join(",")));
        if (toldReference == "REFBBB222")
            QCOMPARE(told.first().amount, 6000);

        // The broken file is kept byte for byte beside the new one.
        const QStringList aside = QDir(dir.path()).entryList({"pending-payments.json.unreadable-*"}, QDir::Files);
        QCOMPARE(aside.size(), setAside ? 1 : 0);
        if (setAside)
            QCOMPARE(fileBytes(QDir(dir.path()).filePath(aside.first())), damaged);

        // Later writes keep what could not be read, as it was found.
        bool written = false;
        store.remove(QStringLiteral("REFAAA111"), [&](bool ok) { written = ok; });
        QTRY_VERIFY(written);
        if (!setAside) {
            const QJsonArray kept = QJsonDocument::fromJson(fileBytes(path))["unreadable"].toArray();
            const QJsonValue original = QJsonDocument::fromJson(damaged)["payments"][1];
            QCOMPARE(kept.first()["kept"], original);
        }

        // And a later start still tells it, until the user chooses to pay again.
        {
            PendingPaymentStore again(dir.path());
            again.open();
            QVERIFY(again.all().isEmpty());
            QCOMPARE(again.unreadableFor(kAccount).size(), told.size());
            bool chosen = false;
            again.choosePayAgain(kAccount, [&](bool ok) { chosen = ok; });
            QTRY_VERIFY(chosen);
            QVERIFY(again.unreadableFor(kAccount).isEmpty());
        }
        PendingPaymentStore third(dir.path());
        third.open();
        QVERIFY(third.unreadableFor(kAccount).isEmpty());
        QCOMPARE(third.unreadable().size(), told.size()); // still kept for support
    }

    // A record another account left is not told to this one.
    void unreadableRecordOfAnotherAccountIsNotTold()
    {
        QTemporaryDir dir;
        QByteArray damaged = goodFile(dir.path());
        damaged.replace("\"amount\": 6000", "\"amount\": \"6000\"");
        QVERIFY(writeFile(QDir(dir.path()).filePath("pending-payments.json"), damaged));
        PendingPaymentStore store(dir.path());
        store.open();
        QCOMPARE(store.unreadableFor(kAccount).size(), 1);
        QVERIFY(store.unreadableFor(QStringLiteral("7")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPendingPayments)
#include "tst_pending_payments.moc"
