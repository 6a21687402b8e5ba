#include "accounts.h"
#include "context.h"
#include "paydetails.h"

#include <QJsonArray>
#include <QRegularExpression>

QString referenceFromPaymentDetails(const QString &details)
{
    static const QRegularExpression re(QStringLiteral("(?:^|[{,]\\s*)reference: ([A-Za-z0-9_-]+)\\s*(?:[,}]|$)"));
    const auto m = re.match(details);
    return m.hasMatch() ? m.captured(1) : QString();
}

namespace {

StandinResponse fail(const QString &message, int status)
{
    return StandinResponse::json(envelope(false, message), status);
}

QJsonValue textOrNull(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

StandinResponse plans(Context &ctx)
{
    QSqlQuery q
        = ctx.db.run("SELECT id, tag, name, description, is_active, price, signup_fee, currency, trial_period,"
                     " trial_interval, trial_mode, grace_period, grace_interval, invoice_period, invoice_interval,"
                     " tier, created_at, updated_at FROM plans ORDER BY id");
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject {
            {"id", q.value(0).toLongLong()},
            {"tag", textOrNull(q.value(1))},
            {"name", textOrNull(q.value(2))},
            {"description", textOrNull(q.value(3))},
            {"is_active", q.value(4).toInt() != 0},
            {"price", q.value(5).toLongLong()},
            {"signup_fee", q.value(6).toLongLong()},
            {"currency", textOrNull(q.value(7))},
            {"trial_period", q.value(8).toLongLong()},
            {"trial_interval", textOrNull(q.value(9))},
            {"trial_mode", textOrNull(q.value(10))},
            {"grace_period", q.value(11).toLongLong()},
            {"grace_interval", textOrNull(q.value(12))},
            {"invoice_period", q.value(13).toLongLong()},
            {"invoice_interval", textOrNull(q.value(14))},
            {"tier", q.value(15).toLongLong()},
            {"created_at", textOrNull(q.value(16))},
            {"updated_at", textOrNull(q.value(17))},
            {"deleted_at", QJsonValue()},
        });
    }
    return StandinResponse::json(envelope(true, QStringLiteral("الباقات"), list));
}

StandinResponse gatewaySettings(Context &ctx)
{
    return StandinResponse::json(envelope(true, QStringLiteral("الإعدادات"),
        QJsonObject {{"public_key", ctx.settings.gatewayPublicKey}, {"secret_key", ctx.settings.gatewaySecretKey}}));
}

// Makes the account active and records its subscription; returns the
// subscription's id, or -1. Runs inside the caller's transaction.
qint64 activate(Context &ctx, qint64 userId, qint64 planId, const QString &type, const QString &detail)
{
    if (!ctx.db.run("UPDATE users SET active = 1, add_date = ? WHERE id = ?", {todayText(), userId}).isActive())
        return -1;
    QSqlQuery q = ctx.db.run("INSERT INTO subscriptions (user_id, plan_id, type, detail, created_at)"
                             " VALUES (?, ?, ?, ?, ?)",
        {userId, planId, type, detail, nowText()});
    return q.isActive() ? q.lastInsertId().toLongLong() : -1;
}

StandinResponse notStored()
{
    return fail(QStringLiteral("تعذر تسجيل الاشتراك"), 500);
}

StandinResponse payWithCoupon(Context &ctx, qint64 userId, qint64 planId, const QString &code)
{
    if (code.isEmpty())
        return fail(QStringLiteral("الكوبون مطلوب"), 422);
    // The use, the subscription and the activation are one change.
    Transaction tx(ctx.db);
    QSqlQuery q = ctx.db.run("SELECT id FROM coupons WHERE code = ? AND is_enabled = 1"
                             " AND (expires_at IS NULL OR expires_at > ?)",
        {code, nowText()});
    if (!q.next())
        return fail(QStringLiteral("الكوبون غير صالح"), 422);
    const qint64 couponId = q.value(0).toLongLong();
    q.finish();
    QSqlQuery take = ctx.db.run("UPDATE coupons SET quantity = quantity - 1, updated_at = ?"
                                " WHERE id = ? AND quantity > 0",
        {nowText(), couponId});
    if (take.numRowsAffected() != 1)
        return fail(QStringLiteral("انتهت صلاحية استخدام هذا الكوبون"), 422);
    const qint64 subscriptionId = activate(ctx, userId, planId, QStringLiteral("coupon"), code);
    if (subscriptionId < 0
        || !ctx.db
                .run("INSERT INTO coupon_uses (coupon_id, user_id, subscription_id, created_at)"
                     " VALUES (?, ?, ?, ?)",
                    {couponId, userId, subscriptionId, nowText()})
                .isActive())
        return notStored();

    QSqlQuery c = ctx.db.run("SELECT id, code, type, value, is_enabled, quantity, max_uses, expires_at,"
                             " created_at, updated_at FROM coupons WHERE id = ?",
        {couponId});
    c.next();
    const QJsonObject data {
        {"id", c.value(0).toLongLong()},
        {"code", textOrNull(c.value(1))},
        {"type", textOrNull(c.value(2))},
        {"value", textOrNull(c.value(3))},
        {"is_enabled", c.value(4).toInt() != 0},
        {"quantity", c.value(5).toLongLong()},
        {"limit", c.value(6).toLongLong()},
        {"redeemer_type", "user"},
        {"redeemer_id", QString::number(userId)},
        {"expires_at", textOrNull(c.value(7))},
        {"created_at", textOrNull(c.value(8))},
        {"updated_at", textOrNull(c.value(9))},
    };
    c.finish();
    if (!tx.commit())
        return notStored();
    return StandinResponse::json(envelope(true, QStringLiteral("تم الاشتراك بنجاح"), data));
}

StandinResponse payWithCard(Context &ctx, qint64 userId, qint64 planId, qint64 price, const QString &details)
{
    const QString reference = referenceFromPaymentDetails(details);
    if (reference.isEmpty())
        return fail(QStringLiteral("بيانات الدفع غير صالحة"), 422);
    // Marking the transaction used and the activation are one change, so a
    // paid transaction is never spent without its subscription.
    Transaction tx(ctx.db);
    QSqlQuery q = ctx.db.run(
        "SELECT id, status, amount, plan_id, used, user_id FROM transactions WHERE reference = ?", {reference});
    if (!q.next())
        return fail(QStringLiteral("عملية الدفع غير موجودة"), 422);
    if (q.value(1).toString() != QLatin1String("success"))
        return fail(QStringLiteral("عملية الدفع غير مكتملة"), 422);
    if (q.value(3).toString() != QString::number(planId) || q.value(2).toLongLong() != price * 100)
        return fail(QStringLiteral("عملية الدفع لا تطابق الباقة"), 422);
    const QString payer = q.value(5).toString();
    if (!payer.isEmpty() && payer != QString::number(userId))
        return fail(QStringLiteral("عملية الدفع تخص حساباً آخر"), 422);
    q.finish();
    QSqlQuery use = ctx.db.run("UPDATE transactions SET used = 1 WHERE reference = ? AND used = 0", {reference});
    if (use.numRowsAffected() != 1)
        return fail(QStringLiteral("تم استخدام عملية الدفع هذه مسبقاً"), 422);
    const qint64 subscriptionId = activate(ctx, userId, planId, QStringLiteral("visa"), reference);
    if (subscriptionId < 0 || !tx.commit())
        return notStored();

    const QString now = nowText();
    const QJsonObject data {
        {"id", subscriptionId},
        {"code", reference},
        {"type", "visa"},
        {"value", QString::number(price * 100)},
        {"is_enabled", true},
        {"redeemer_type", "user"},
        {"redeemer_id", QString::number(userId)},
        {"created_at", now},
        {"updated_at", now},
    };
    return StandinResponse::json(envelope(true, QStringLiteral("تم الاشتراك بنجاح"), data));
}

StandinResponse payAtTeleLink(Context &ctx, qint64 userId, qint64 planId, qint64 price)
{
    const QString now = nowText();
    // One row: the statement is its own transaction.
    QSqlQuery q = ctx.db.run(
        "INSERT INTO orders (user_id, plan_id, status, created_at) VALUES (?, ?, 'pending', ?)", {userId, planId, now});
    if (!q.isActive())
        return fail(QStringLiteral("تعذر تسجيل الطلب"), 500);
    const QJsonObject data {
        {"id", q.lastInsertId().toLongLong()},
        {"type", "telelink"},
        {"value", QString::number(price)},
        {"is_enabled", true},
        {"redeemer_type", "user"},
        {"redeemer_id", QString::number(userId)},
        {"created_at", now},
        {"updated_at", now},
    };
    return StandinResponse::json(envelope(true, QStringLiteral("تم تسجيل طلبك"), data));
}

StandinResponse pay(Context &ctx, const HttpRequest &req)
{
    const qint64 userId = userIdByToken(ctx.db, req.bearerToken());
    if (userId < 0)
        return fail(QStringLiteral("Unauthenticated."), 401);
    bool ok = false;
    const qint64 planId = req.field("plan_id").trimmed().toLongLong(&ok);
    const QVariant price = ok ? ctx.db.scalar("SELECT price FROM plans WHERE id = ?", {planId}) : QVariant();
    if (!price.isValid())
        return fail(QStringLiteral("الباقة غير موجودة"), 422);

    const QString type = req.field("type").trimmed();
    if (type == QLatin1String("coupon"))
        return payWithCoupon(ctx, userId, planId, req.field("code").trimmed());
    if (type == QLatin1String("visa"))
        return payWithCard(ctx, userId, planId, price.toLongLong(), req.field("payment_details"));
    if (type == QLatin1String("telelink"))
        return payAtTeleLink(ctx, userId, planId, price.toLongLong());
    return fail(QStringLiteral("طريقة الدفع غير معروفة"), 422);
}

} // namespace

void addPayRoutes(StandinServer &server, Context &ctx)
{
    server.get("/api/users/auth/plans", [&ctx](const HttpRequest &) { return plans(ctx); });
    server.get("/api/admins/settings", [&ctx](const HttpRequest &) { return gatewaySettings(ctx); });
    server.post("/api/users/auth/pay", [&ctx](const HttpRequest &r) { return pay(ctx, r); });
}
