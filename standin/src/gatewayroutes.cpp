/*
 * Imitates a payment gateway. An authorised POST creates a pending transaction and returns a
 * payment URL; the page at that URL posts a card number, which settles the transaction as success
 * or failed and redirects to a closing page; an authorised verify call then reports the result.
 * All state lives in the transactions table, keyed by a random reference, and a transaction's
 * status moves from pending to an outcome only once. Only the exact number in kGoodCard, after
 * blanks and dashes are removed, succeeds. /dev/transactions lists every row.
 */
#include "accounts.h"
#include "context.h"

#include <QJsonArray>
#include <QRegularExpression>

// The Lahza payment gateway as the client meets it: initialise a transaction,
// a payment page, the closing address and verification. Card 4242 4242 4242
// 4242 is paid; every other number is declined.
namespace {

const char kGoodCard[] = "4242424242424242";

StandinResponse refuse(const QString &message, int status)
{
    return StandinResponse::json(QJsonObject {{"status", false}, {"message", message}}, status);
}

// When no secret key is configured, every call is rejected rather than compared with an empty
// bearer token.
bool authorised(Context &ctx, const HttpRequest &req)
{
    return !ctx.settings.gatewaySecretKey.isEmpty() && req.bearerToken() == ctx.settings.gatewaySecretKey;
}

QJsonValue textOrNull(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

StandinResponse initialize(Context &ctx, const HttpRequest &req)
{
    if (!authorised(ctx, req))
        return refuse(QStringLiteral("Invalid key"), 401);
    const QString email = req.field("email").trimmed();
    bool ok = false;
    // amount is a whole number in minor units, so "12.50", "0" and "-5" all fail as Invalid
    // amount. The email check runs first, so a request missing both gets the email error.
    const qint64 amount = req.field("amount").trimmed().toLongLong(&ok);
    if (email.isEmpty())
        return refuse(QStringLiteral("Email is required"), 400);
    if (!ok || amount <= 0)
        return refuse(QStringLiteral("Invalid amount"), 400);

    // The reference holds only letters and digits, so the [A-Za-z0-9]+ route patterns below accept
    // it.
    const QString reference = QStringLiteral("T") + randomHex(12);
    ctx.db.run("INSERT INTO transactions (reference, email, amount, user_id, plan_id, status, created_at)"
               " VALUES (?, ?, ?, ?, ?, 'pending', ?)",
        {reference, email, amount, req.field("metadata[user_id]"), req.field("metadata[plan_id]"), nowText()});
    // access_code is random and is not stored, so nothing later checks it.
    return StandinResponse::json(QJsonObject {
        {"status", true},
        {"message", "Authorization URL created"},
        {"data",
            QJsonObject {
                {"authorization_url", ctx.gatewayOrigin() + QStringLiteral("/pay/") + reference},
                {"access_code", randomHex(8)},
                {"reference", reference},
            }},
    });
}

QString pageShell(const QString &title, const QString &body)
{
    // Only the title is escaped here; any request text placed in body must be escaped by the
    // caller, as paymentPage does for the email.
    return QStringLiteral(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>%1</title>
<style>body{font-family:sans-serif;background:#f4f6fb;display:flex;justify-content:center;padding:3em}
.card{background:#fff;border-radius:10px;padding:2em;box-shadow:0 2px 10px #0002;min-width:320px}
label{display:block;margin-top:1em}input{width:100%;padding:.5em;font-size:1em}
button{margin-top:1.5em;width:100%;padding:.7em;background:#0a6;color:#fff;border:0;border-radius:6px;font-size:1em}
small{color:#666}</style></head><body><div class="card">%2</div></body></html>
)")
        .arg(title.toHtmlEscaped(), body);
}

StandinResponse paymentPage(Context &ctx, const HttpRequest &req)
{
    const QString reference = req.capture(0);
    QSqlQuery q = ctx.db.run("SELECT amount, email, status FROM transactions WHERE reference = ?", {reference});
    if (!q.next())
        return StandinResponse::html(pageShell("Lahza", "<h1>Unknown transaction</h1>"), 404);
    // A transaction that is no longer pending shows a link to the closing page instead of the
    // form, so a second visit cannot pay again.
    if (q.value(2).toString() != QLatin1String("pending")) {
        return StandinResponse::html(pageShell("Lahza",
            QStringLiteral("<h1>Transaction already processed</h1><p><a id=\"close\" href=\"%1/close\">Close</a></p>")
                .arg(ctx.gatewayOrigin())));
    }
    const qint64 amount = q.value(0).toLongLong();
    // The amount in minor units is split for display: 1250 gives 12.50 and 5 gives 0.05, with the
    // cents padded to two digits.
    const QString body = QStringLiteral(R"(<h1>Lahza test checkout</h1>
<p id="amount">ILS %1.%2</p><p id="email">%3</p>
<form id="pay" method="post" action="/pay/%4">
<label>Card number <input name="card_number" autocomplete="cc-number" inputmode="numeric" required></label>
<label>Expiry (MM/YY) <input name="expiry" value="12/30" required></label>
<label>CVC <input name="cvc" value="123" required></label>
<button type="submit">Pay</button>
</form>
<p><small>Test cards: 4242 4242 4242 4242 succeeds, 4000 0000 0000 0002 is declined.</small></p>)")
                             .arg(amount / 100)
                             .arg(amount % 100, 2, 10, QLatin1Char('0'))
                             .arg(q.value(1).toString().toHtmlEscaped(), reference);
    return StandinResponse::html(pageShell("Lahza checkout", body));
}

StandinResponse submitPayment(Context &ctx, const HttpRequest &req)
{
    const QString reference = req.capture(0);
    QString card = req.field("card_number");
    // Removing blanks and dashes lets "4242 4242 4242 4242" match kGoodCard. Any other string, an
    // empty one included, makes a failed payment.
    card.remove(QRegularExpression(QStringLiteral("[\\s-]")));
    const QString outcome = card == QLatin1String(kGoodCard) ? QStringLiteral("success") : QStringLiteral("failed");
    // The status = 'pending' guard lets a transaction be settled only once; a repeated POST
    // updates no row.
    QSqlQuery q = ctx.db.run("UPDATE transactions SET status = ?, card_last4 = ?, paid_at = ?"
                             " WHERE reference = ? AND status = 'pending'",
        {outcome, card.right(4), nowText(), reference});
    // Zero affected rows means either an unknown reference, which gets a 404, or an already
    // settled one, which still redirects to the closing page unchanged.
    if (q.numRowsAffected() != 1
        && !ctx.db.scalar("SELECT COUNT(*) FROM transactions WHERE reference = ?", {reference}).toInt())
        return StandinResponse::html(pageShell("Lahza", "<h1>Unknown transaction</h1>"), 404);
    return StandinResponse::redirect(ctx.gatewayOrigin() + QStringLiteral("/close"));
}

StandinResponse closePage()
{
    return StandinResponse::html(pageShell("Lahza",
        "<h1 id=\"done\">Payment finished</h1>"
        "<p>You may close this window.</p>"));
}

StandinResponse verify(Context &ctx, const HttpRequest &req)
{
    if (!authorised(ctx, req))
        return refuse(QStringLiteral("Invalid key"), 401);
    QSqlQuery q = ctx.db.run("SELECT id, reference, status, amount, email, user_id, plan_id, card_last4,"
                             " created_at, paid_at FROM transactions WHERE reference = ?",
        {req.capture(0)});
    if (!q.next())
        return refuse(QStringLiteral("Transaction reference not found"), 404);
    // A transaction still pending is reported as "abandoned", so verify never answers "pending";
    // settled ones give success or failed.
    const QString status = q.value(2).toString();
    // "reference" comes first among the texts so that it is easy to find in
    // the client's written-out copy of this answer.
    return StandinResponse::json(QJsonObject {
        {"status", true},
        {"message", "Verification successful"},
        {"data",
            QJsonObject {
                {"id", q.value(0).toLongLong()},
                {"reference", q.value(1).toString()},
                {"status", status == QLatin1String("pending") ? QStringLiteral("abandoned") : status},
                {"amount", q.value(3).toLongLong()},
                {"currency", "ILS"},
                {"paid_at", textOrNull(q.value(9))},
                {"created_at", textOrNull(q.value(8))},
                {"metadata", QJsonObject {{"user_id", textOrNull(q.value(5))}, {"plan_id", textOrNull(q.value(6))}}},
                {"customer", QJsonObject {{"email", textOrNull(q.value(4))}}},
                {"authorization", QJsonObject {{"last4", textOrNull(q.value(7))}}},
            }},
    });
}

StandinResponse transactions(Context &ctx)
{
    QJsonArray list;
    // used becomes a boolean by comparison with zero, and NULL text columns become JSON null.
    QSqlQuery q = ctx.db.run("SELECT reference, email, amount, user_id, plan_id, status, card_last4, used,"
                             " created_at FROM transactions ORDER BY id");
    while (q.next()) {
        list.append(QJsonObject {
            {"reference", q.value(0).toString()},
            {"email", textOrNull(q.value(1))},
            {"amount", q.value(2).toLongLong()},
            {"metadata", QJsonObject {{"user_id", textOrNull(q.value(3))}, {"plan_id", textOrNull(q.value(4))}}},
            {"status", q.value(5).toString()},
            {"card_last4", textOrNull(q.value(6))},
            {"used", q.value(7).toInt() != 0},
            {"created_at", textOrNull(q.value(8))},
        });
    }
    return StandinResponse::jsonArray(list);
}

} // namespace

void addGatewayRoutes(StandinServer &server, Context &ctx)
{
    server.post("/transaction/initialize", [&ctx](const HttpRequest &r) { return initialize(ctx, r); });
    // The reference is captured with [A-Za-z0-9]+, so req.capture(0) is the reference, and a path
    // with other characters matches no route.
    server.get("/transaction/verify/([A-Za-z0-9]+)", [&ctx](const HttpRequest &r) { return verify(ctx, r); });
    server.get("/pay/([A-Za-z0-9]+)", [&ctx](const HttpRequest &r) { return paymentPage(ctx, r); });
    server.post("/pay/([A-Za-z0-9]+)", [&ctx](const HttpRequest &r) { return submitPayment(ctx, r); });
    server.get("/close", [](const HttpRequest &) { return closePage(); });
    server.get("/dev/transactions", [&ctx](const HttpRequest &) { return transactions(ctx); });
}
