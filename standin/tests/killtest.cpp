// Kill test: ruvo-standin is killed (SIGKILL) at random moments, hundreds
// of times, while clients pay by coupon, by card and at TeleLink. After
// every kill the store is opened and checked:
//   - PRAGMA integrity_check is "ok";
//   - every coupon subscription has exactly one coupon use and every use
//     its subscription; each coupon's quantity went down by its uses;
//   - every card subscription names exactly one used transaction and every
//     used transaction has exactly one subscription;
//   - every subscribed account is active;
//   - every payment that was answered with success is in the store.
// Usage: standin_kill_test path/to/ruvo-standin [kills]
#include "standinchild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Rounds when no second argument is given; an argument that is not a number makes toInt return 0,
// so no round runs and the final check fails because nothing was answered.
constexpr int kDefaultKills = 200;
// Each payer gets its own account; plans are shared round-robin, so with 4 plans payers 4 and 5
// use plans 0 and 1.
constexpr int kPayers = 6;
// The code every coupon payment sends; its quantity is raised before the rounds, and checkStore
// counts uses by matching this code.
constexpr char kCoupon[] = "RUVO-DEMO-2026";

QTextStream out(stdout);

// std::exit skips the destructors of locals in main, so the StandinChild destructor does not run
// on this path.
[[noreturn]] void die(const QString &why)
{
    out << "FAIL: " << why << Qt::endl;
    std::exit(1);
}

// One text part per field, in the given order; the caller owns the result and must parent it to
// the reply that sends it.
QHttpMultiPart *form(const QList<QPair<QString, QString>> &fields)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    return multi;
}

// The bearer header is added only when a token is given, so set-up calls before sign-in go without
// it.
QNetworkReply *postForm(QNetworkAccessManager &nam, const QString &url, const QList<QPair<QString, QString>> &fields,
    const QByteArray &bearer = {})
{
    QNetworkRequest request {QUrl(url)};
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    QHttpMultiPart *multi = form(fields);
    QNetworkReply *reply = nam.post(request, multi);
    // Parenting keeps the body alive until the upload ends and frees it together with the reply.
    multi->setParent(reply);
    return reply;
}

// Waits for a reply while the stand-in is known to live (set-up only).
QJsonValue waitJson(QNetworkReply *reply)
{
    // The loop ends on either the finished signal or the 20 s timer; only in the second case is
    // the reply still unfinished.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished())
        die("no answer from " + reply->url().toString());
    // A body that is not JSON gives a null document whose object is empty, so callers see missing
    // fields rather than an error.
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

struct Account
{
    // Taken from the registration answer; zero means registration gave no id, which makeAccounts
    // treats as failure.
    qint64 id = 0;
    QByteArray token;
};

struct Plan
{
    qint64 id = 0;
    // Read from the plan list; the card payment sends it times 100 as the gateway amount.
    qint64 price = 0;
};

// What the stand-in answered with success, to be found after the kill.
struct Acknowledged
{
    // Every answer is added, never removed, across all rounds, so each check after a kill verifies
    // all earlier answers again.
    QMap<qint64, int> couponPaysByAccount; // coupon answers name the coupon, not the subscription
    // References whose final pay call succeeded; each must back exactly one card subscription in
    // the store.
    QSet<QString> cardReferences;
    // Order ids from successful "telelink" answers; each must be found in the orders table.
    QSet<qint64> orders;
};

// One client paying in a loop, a payment type after the other, until the
// stand-in goes away.
class Payer : public QObject
{
public:
    // The Acknowledged reference is shared by all payers and must outlive them.
    Payer(const Account &account, const Plan &plan, Acknowledged &acknowledged)
        : m_account(account)
        , m_plan(plan)
        , m_ack(acknowledged)
    { }

    void begin(quint16 port, quint16 gatewayPort, const QString &secretKey)
    {
        m_api = QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
        m_gateway = QStringLiteral("http://127.0.0.1:%1").arg(gatewayPort);
        m_secret = secretKey.toUtf8();
        m_stopped = false;
        next();
    }
    void stop()
    {
        m_stopped = true;
        // Also makes the 5 ms retry timers from send do nothing, since they compare against the
        // generation they captured.
        ++m_generation; // retries scheduled before this never run
        // The replies are children of this payer's own manager; aborting them makes each finish
        // with an error, and the handlers then return at the m_stopped test.
        for (QNetworkReply *r : m_nam.findChildren<QNetworkReply *>())
            r->abort();
    }

private:
    // Hands the status and body to `then` only for a reply of the current generation that finished
    // without error; Qt also reports HTTP error statuses as errors, so those too start the next
    // payment after 5 ms instead of reaching `then`.
    void send(QNetworkReply *reply, std::function<void(int, const QJsonObject &)> then)
    {
        const int generation = m_generation;
        connect(reply, &QNetworkReply::finished, this, [this, reply, then, generation] {
            // Scheduled before the early returns so every reply is freed, including ignored ones.
            reply->deleteLater();
            if (m_stopped || generation != m_generation)
                return;
            if (reply->error() != QNetworkReply::NoError) {
                QTimer::singleShot(5, this, [this, generation] {
                    if (generation == m_generation)
                        next();
                });
                return;
            }
            then(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QJsonDocument::fromJson(reply->readAll()).object());
        });
    }

    // m_turn is never reset, so a payer goes on from where it stood at the kill; turns 0, 1, 2, 3
    // give coupon, card, "telelink", coupon.
    void next()
    {
        if (m_stopped)
            return;
        switch (m_turn++ % 3) {
        case 0:
            payByCoupon();
            break;
        case 1:
            payByCard();
            break;
        default:
            payAtTeleLink();
            break;
        }
    }

    QNetworkReply *pay(const QList<QPair<QString, QString>> &fields)
    {
        // Every store payment carries this account's access token.
        return postForm(m_nam, m_api + "users/auth/pay", fields, m_account.token);
    }

    void payByCoupon()
    {
        // The answer names the coupon, not the subscription, so only a count per account is kept;
        // next runs whatever the answer was so the loop goes on.
        send(pay({{"plan_id", QString::number(m_plan.id)}, {"code", kCoupon}, {"payment_details", ""},
                 {"type", "coupon"}}),
            [this](int status, const QJsonObject &body) {
                if (status == 200 && body.value("success").toBool())
                    ++m_ack.couponPaysByAccount[m_account.id];
                next();
            });
    }

    void payByCard()
    {
        // Step one of three: open a gateway transaction with the secret key and metadata naming
        // user and plan, then submit the card at the gateway, then report the reference to the
        // store as a "visa" payment.
        QNetworkRequest init {QUrl(m_gateway + "/transaction/initialize")};
        init.setRawHeader("Authorization", "Bearer " + m_secret);
        init.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // The amount is the plan price times 100, e.g. price 15 sends 1500.
        const QByteArray fields = "email=payer%40example.com&amount=" + QByteArray::number(m_plan.price * 100)
            + "&metadata%5Buser_id%5D=" + QByteArray::number(m_account.id)
            + "&metadata%5Bplan_id%5D=" + QByteArray::number(m_plan.id);
        send(m_nam.post(init, fields), [this](int, const QJsonObject &body) {
            const QString reference = body.value("data").toObject().value("reference").toString();
            // No reference means the gateway did not answer as expected; the payer moves on to the
            // next type without paying.
            if (reference.isEmpty())
                return next();
            QNetworkRequest card {QUrl(m_gateway + "/pay/" + reference)};
            card.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            // The gateway's redirect answer ends the request here; its status and body are not
            // looked at.
            card.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            send(m_nam.post(card, "card_number=4242+4242+4242+4242&expiry=12%2F30&cvc=123"),
                [this, reference](int, const QJsonObject &) {
                    // checkStore expects the stored card subscription's detail to equal this
                    // reference and the transaction with it to be marked used.
                    send(pay({{"plan_id", QString::number(m_plan.id)}, {"code", ""},
                             {"payment_details", "{status: success, reference: " + reference + "}"}, {"type", "visa"}}),
                        [this, reference](int status, const QJsonObject &answer) {
                            if (status == 200 && answer.value("success").toBool())
                                m_ack.cardReferences.insert(reference);
                            next();
                        });
                });
        });
    }

    void payAtTeleLink()
    {
        send(
            pay({{"plan_id", QString::number(m_plan.id)}, {"code", ""}, {"payment_details", ""}, {"type", "telelink"}}),
            [this](int status, const QJsonObject &body) {
                // The order id comes from data.id of the success answer.
                if (status == 200 && body.value("success").toBool())
                    m_ack.orders.insert(body.value("data").toObject().value("id").toInteger());
                next();
            });
    }

    Account m_account;
    Plan m_plan;
    Acknowledged &m_ack;
    // One manager per payer, so stop aborts only this payer's replies.
    QNetworkAccessManager m_nam;
    QString m_api;
    QString m_gateway;
    QByteArray m_secret;
    int m_turn = 0;
    // Raised by stop; replies and retries that captured an older value are dropped.
    int m_generation = 0;
    // Starts true so nothing is sent before the first begin.
    bool m_stopped = true;
};

// Registers, signs in and verifies `count` accounts (while no kill runs).
std::vector<Account> makeAccounts(const StandinChild &standin, int count)
{
    QNetworkAccessManager nam;
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(standin.port());
    std::vector<Account> accounts;
    for (int i = 0; i < count; ++i) {
        const QString email = QStringLiteral("payer%1@example.com").arg(i);
        // The index is padded to two digits for the mobile number, e.g. i = 3 gives "0590000003".
        const QJsonObject registered = waitJson(
            postForm(nam, origin + "/api/users/auth/register",
                {{"name", "Payer"}, {"username", QStringLiteral("payer%1").arg(i)}, {"email", email},
                    {"mobile", QStringLiteral("05900000%1").arg(i, 2, 10, QLatin1Char('0'))}, {"phone", ""},
                    {"password", "payer-password"},
                    {"city", "x"}})).toObject();
        const QJsonObject login
            = waitJson(postForm(nam, origin + "/api/users/auth/login", {{"email", email}, {"uuid", "kill-test"}}))
                  .toObject();
        Account a;
        a.id = registered.value("data").toObject().value("user").toObject().value("id").toInteger();
        a.token = login.value("data").toObject().value("access_token").toString().toUtf8();
        const QJsonArray mails
            = waitJson(nam.get(QNetworkRequest(QUrl(origin + "/dev/outbox?email=" + email)))).toArray();
        const QString code = mails.last().toObject().value("code").toString();
        const QJsonObject verified = waitJson(
            postForm(nam, origin + "/api/users/auth/verify-email-code", {{"code", code}, {"email", email}}, a.token))
                                         .toObject();
        // Any missing id, token or verification stops the whole test, since the rounds need all
        // accounts active.
        if (!a.id || a.token.isEmpty() || !verified.value("success").toBool())
            die("could not make account " + email);
        accounts.push_back(a);
    }
    return accounts;
}

// The checks after a kill; returns the problems found (none: empty). The
// tables are read whole and matched here, so that a check stays quick as
// they grow over hundreds of runs.
QStringList checkStore(const QString &file, const Acknowledged &ack, qint64 couponQuantityAtStart)
{
    QStringList problems;
    // A fixed connection name, added and removed on each call; the inner block ends the db handle
    // before removeDatabase so the connection is no longer in use.
    const QString name = QStringLiteral("kill-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        if (!db.open())
            return {"cannot open the store: " + db.lastError().text()};
        // Forward-only keeps the read cheap on large tables; a failed query adds a problem and
        // then yields no rows.
        auto rows = [&](const QString &sql, const std::function<void(const QSqlQuery &)> &each) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(sql))
                problems << "query failed: " + sql + ": " + q.lastError().text();
            while (q.next())
                each(q);
        };
        QString integrity;
        // integrity_check answers one row "ok" or rows of messages, which are joined into one
        // string here.
        rows("PRAGMA integrity_check", [&](const QSqlQuery &q) { integrity += q.value(0).toString(); });
        if (integrity != "ok")
            problems << "integrity_check: " + integrity;

        struct Subscription
        {
            qint64 userId;
            QString type;
            QString detail;
        };
        QHash<qint64, Subscription> subscriptions;
        rows("SELECT id, user_id, type, detail FROM subscriptions", [&](const QSqlQuery &q) {
            subscriptions.insert(
                q.value(0).toLongLong(), {q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()});
        });
        QHash<qint64, int> usesOfSubscription;
        QHash<qint64, int> couponUsesOfAccount;
        qint64 usesOfCoupon = 0;
        // One pass over all coupon uses gives uses per subscription, per account and the total for
        // kCoupon.
        rows(QStringLiteral(
                 "SELECT u.subscription_id, u.user_id, c.code FROM coupon_uses u JOIN coupons c ON c.id = u.coupon_id"),
            [&](const QSqlQuery &q) {
                ++usesOfSubscription[q.value(0).toLongLong()];
                ++couponUsesOfAccount[q.value(1).toLongLong()];
                // The comparison adds 1 or 0.
                usesOfCoupon += q.value(2).toString() == QLatin1String(kCoupon);
            });
        // Stays -1 when the coupon row is gone, which then shows up as a mismatch in the taken
        // count.
        qint64 quantity = -1;
        rows(QStringLiteral("SELECT quantity FROM coupons WHERE code = '%1'").arg(kCoupon),
            [&](const QSqlQuery &q) { quantity = q.value(0).toLongLong(); });
        QSet<QString> usedTransactions;
        rows("SELECT reference FROM transactions WHERE used = 1",
            [&](const QSqlQuery &q) { usedTransactions.insert(q.value(0).toString()); });
        QSet<qint64> inactive;
        rows("SELECT id FROM users WHERE active = 0",
            [&](const QSqlQuery &q) { inactive.insert(q.value(0).toLongLong()); });
        QSet<qint64> orders;
        rows("SELECT id FROM orders", [&](const QSqlQuery &q) { orders.insert(q.value(0).toLongLong()); });

        QHash<QString, int> cardSubscriptionsOf;
        for (auto it = subscriptions.cbegin(); it != subscriptions.cend(); ++it) {
            if (inactive.contains(it->userId))
                problems << QStringLiteral("subscription %1: its account is not active").arg(it.key());
            if (it->type == QLatin1String("coupon") && usesOfSubscription.value(it.key()) != 1)
                problems << QStringLiteral("coupon subscription %1 has %2 uses")
                                .arg(it.key())
                                .arg(usesOfSubscription.value(it.key()));
            if (it->type == QLatin1String("visa")) {
                // For card subscriptions the detail is the transaction reference; counting them
                // lets the loop below demand exactly one per used transaction.
                ++cardSubscriptionsOf[it->detail];
                if (!usedTransactions.contains(it->detail))
                    problems << QStringLiteral("card subscription %1 without its used transaction").arg(it.key());
            }
        }
        for (auto it = usesOfSubscription.cbegin(); it != usesOfSubscription.cend(); ++it) {
            // value on a missing id gives a default Subscription with an empty type, so a use
            // whose subscription is absent is caught just like one pointing at a non-coupon
            // subscription.
            if (subscriptions.value(it.key()).type != QLatin1String("coupon"))
                problems << QStringLiteral("coupon use without its subscription %1").arg(it.key());
        }
        // E.g. start 1000000, stored 999990 and 10 uses of kCoupon pass; a quantity taken without
        // a stored use, or the reverse, fails.
        if (couponQuantityAtStart - quantity != usesOfCoupon)
            problems << QStringLiteral("coupon taken %1 times but used %2 times")
                            .arg(couponQuantityAtStart - quantity)
                            .arg(usesOfCoupon);
        for (const QString &reference : usedTransactions) {
            if (cardSubscriptionsOf.value(reference) != 1)
                problems << QStringLiteral("used transaction %1 has %2 subscriptions")
                                .arg(reference)
                                .arg(cardSubscriptionsOf.value(reference));
        }

        // Nothing answered with success may be missing.
        for (auto it = ack.couponPaysByAccount.cbegin(); it != ack.couponPaysByAccount.cend(); ++it) {
            // More stored uses than answers is allowed, since a payment can be stored just before
            // the kill and never answered; fewer means an answered payment is lost.
            if (couponUsesOfAccount.value(it.key()) < it.value())
                problems << QStringLiteral("account %1: %2 coupon payments answered, %3 stored")
                                .arg(it.key())
                                .arg(it.value())
                                .arg(couponUsesOfAccount.value(it.key()));
        }
        for (const QString &reference : ack.cardReferences) {
            // Exactly one: a lost card payment gives 0 and a doubled one 2.
            if (cardSubscriptionsOf.value(reference) != 1)
                problems << "answered card payment lost: " + reference;
        }
        for (qint64 order : ack.orders) {
            if (!orders.contains(order))
                problems << QStringLiteral("answered order lost: %1").arg(order);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Keeps the report short, e.g. 8 problems print the first 5 and "(3 more)".
    if (problems.size() > 5)
        problems = problems.mid(0, 5) << QStringLiteral("(%1 more)").arg(problems.size() - 5);
    return problems;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        die("usage: standin_kill_test path/to/ruvo-standin [kills]");
    // An explicit count overrides kDefaultKills.
    const int kills = argc > 2 ? QByteArray(argv[2]).toInt() : kDefaultKills;
    QTemporaryDir dir;
    // The data directory lives for the whole test, so the store grows over all rounds.
    StandinChild standin(QString::fromLocal8Bit(argv[1]), dir.path());
    QString error;
    if (!standin.start(&error))
        die(error);

    QNetworkAccessManager nam;
    const QString api = standin.setting("RUVO_API_BASE_URL");
    const QJsonArray plans
        = waitJson(nam.get(QNetworkRequest(QUrl(api + "users/auth/plans")))).toObject().value("data").toArray();
    // The gateway secret is read once; it is passed to every payer for the initialize call.
    const QString secretKey = waitJson(nam.get(QNetworkRequest(QUrl(api + "admins/settings"))))
                                  .toObject()
                                  .value("data")
                                  .toObject()
                                  .value("secret_key")
                                  .toString();
    if (plans.isEmpty() || secretKey.isEmpty())
        die("no plans or no gateway key");
    const std::vector<Account> accounts = makeAccounts(standin, kPayers);
    standin.kill();

    const QString file = dir.filePath("standin.sqlite");
    // The coupon must not run out during the run.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refill");
        db.setDatabaseName(file);
        db.open();
        // Raised so the coupon cannot run out over hundreds of rounds; couponQuantity below must
        // match this value.
        QSqlQuery(db).exec(QStringLiteral("UPDATE coupons SET quantity = 1000000 WHERE code = '%1'").arg(kCoupon));
        db.close();
    }
    QSqlDatabase::removeDatabase("refill");
    const qint64 couponQuantity = 1000000;

    Acknowledged ack;
    std::vector<std::unique_ptr<Payer>> payers;
    for (int i = 0; i < kPayers; ++i) {
        // Plans are handed out round-robin when there are fewer plans than payers.
        const QJsonObject plan = plans.at(i % plans.size()).toObject();
        payers.push_back(std::make_unique<Payer>(
            accounts[size_t(i)], Plan {plan.value("id").toInteger(), plan.value("price").toInteger()}, ack));
    }

    QElapsedTimer clock;
    clock.start();
    int killsWithProblems = 0;
    // Each round: start, let all payers run for a random time, kill, stop the payers, check the
    // store.
    for (int k = 1; k <= kills; ++k) {
        if (!standin.start(&error))
            die(QStringLiteral("start %1: %2").arg(k).arg(error));
        for (auto &p : payers)
            p->begin(standin.port(), standin.gatewayPort(), secretKey);
        QEventLoop loop;
        // bounded's upper limit is exclusive, so each round lasts 20 to 199 ms before the kill.
        QTimer::singleShot(QRandomGenerator::global()->bounded(20, 200), &loop, &QEventLoop::quit);
        loop.exec();
        standin.kill();
        for (auto &p : payers)
            p->stop();
        // The whole accumulated ack is checked, so a payment answered in round 3 must still be
        // stored after round 200.
        const QStringList problems = checkStore(file, ack, couponQuantity);
        if (!problems.isEmpty()) {
            ++killsWithProblems;
            out << "after kill " << k << ": " << problems.join("; ") << Qt::endl;
        }
        // Progress line every 100 rounds.
        if (k % 100 == 0)
            out << k << " kills, " << clock.elapsed() / 1000 << " s" << Qt::endl;
    }

    int couponPays = 0;
    for (int n : std::as_const(ack.couponPaysByAccount))
        couponPays += n;
    out << kills << " kills in " << clock.elapsed() / 1000 << " s; answered payments: " << couponPays << " coupon, "
        << ack.cardReferences.size() << " card, " << ack.orders.size()
        << " TeleLink; kills leaving a problem: " << killsWithProblems << Qt::endl;
    if (killsWithProblems)
        die("the store was inconsistent after a kill");
    // Fails the test too when no payment of some type was ever answered, since then the checks on
    // that type proved nothing.
    if (couponPays == 0 || ack.cardReferences.isEmpty() || ack.orders.isEmpty())
        die("some payment type never went through: the kills came too early");
    out << "kill test passed" << Qt::endl;
    return 0;
}
