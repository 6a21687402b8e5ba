#include "accounts.h"
#include "context.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

const int kTokenLifetimeSeconds = 30 * 24 * 3600;

StandinResponse fail(const QString &message, int status)
{
    return StandinResponse::json(envelope(false, message), status);
}

StandinResponse login(Context &ctx, const HttpRequest &req)
{
    const QString email = req.field("email").trimmed();
    if (email.isEmpty())
        return fail(QStringLiteral("البريد الالكتروني مطلوب"), 422);
    const qint64 userId = userIdByEmail(ctx.db, email);
    if (userId < 0)
        return fail(QStringLiteral("البريد الالكتروني غير مسجل لدينا"), 404);

    // The token is usable once the e-mailed code has been verified with it.
    const QString token = randomHex(32);
    Transaction tx(ctx.db);
    if (!ctx.db
             .run("INSERT INTO tokens (token, user_id, verified, uuid, created_at) VALUES (?, ?, 0, ?, ?)",
                 {token, userId, req.field("uuid"), nowText()})
             .isActive()
        || issueEmailCode(ctx.db, userId, email, QStringLiteral("login"), token).isEmpty() || !tx.commit())
        return fail(QStringLiteral("تعذر تسجيل الدخول"), 500);

    const QJsonObject data {
        {"access_token", token},
        {"token_type", "bearer"},
        {"expires_in", kTokenLifetimeSeconds},
        {"user", userJson(ctx.db, userId)},
    };
    return StandinResponse::json(envelope(true, QStringLiteral("تم إرسال رمز التحقق إلى بريدك الالكتروني"), data));
}

StandinResponse verifyCode(Context &ctx, const HttpRequest &req)
{
    const QString email = req.field("email").trimmed();
    const QString code = req.field("code").trimmed();
    if (email.isEmpty() || code.isEmpty())
        return fail(QStringLiteral("الرمز والبريد الالكتروني مطلوبان"), 422);
    const qint64 userId = userIdByEmail(ctx.db, email);
    if (userId < 0)
        return fail(QStringLiteral("البريد الالكتروني غير مسجل لدينا"), 404);

    // Using up the code and making the token usable are one change.
    Transaction tx(ctx.db);
    QString issuedFor;
    switch (checkEmailCode(ctx.db, userId, code, &issuedFor)) {
    case CodeCheck::Accepted:
        break;
    case CodeCheck::Wrong:
        tx.commit(); // the attempt counts
        return fail(QStringLiteral("رمز التحقق غير صحيح"), 422);
    case CodeCheck::Expired:
        tx.commit();
        return fail(QStringLiteral("انتهت صلاحية رمز التحقق، سجل الدخول من جديد"), 422);
    case CodeCheck::NoCode:
        return fail(QStringLiteral("لا يوجد رمز تحقق لهذا البريد، سجل الدخول من جديد"), 422);
    case CodeCheck::TooManyAttempts:
        tx.commit();
        return fail(QStringLiteral("تم تجاوز عدد المحاولات، سجل الدخول من جديد"), 429);
    }
    // Only the token sent with the code (or the one the code was sent for)
    // becomes usable: a token someone else asked for with this address
    // stays pending.
    verifyToken(ctx.db, userId, req.bearerToken(), issuedFor);
    if (!tx.commit())
        return fail(QStringLiteral("تعذر التحقق"), 500);
    return StandinResponse::json(
        envelope(true, QStringLiteral("تم التحقق بنجاح"), QJsonObject {{"user", userJson(ctx.db, userId)}}));
}

StandinResponse registerAccount(Context &ctx, const HttpRequest &req)
{
    const QString name = req.field("name").trimmed();
    const QString username = req.field("username").trimmed();
    const QString email = req.field("email").trimmed();
    const QString mobile = req.field("mobile").trimmed();
    const QString phone = req.field("phone").trimmed();
    const QString city = req.field("city").trimmed();
    const QString password = req.field("password");

    QJsonObject errors;
    auto addError = [&](const char *field, const QString &message) {
        QJsonArray list = errors.value(QLatin1String(field)).toArray();
        list.append(message);
        errors.insert(QLatin1String(field), list);
    };
    if (username.isEmpty())
        addError("username", QStringLiteral("اسم المستخدم مطلوب"));
    if (email.isEmpty())
        addError("email", QStringLiteral("البريد الالكتروني مطلوب"));
    else if (!QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(email).hasMatch())
        addError("email", QStringLiteral("البريد الالكتروني غير صحيح"));
    if (mobile.isEmpty())
        addError("mobile", QStringLiteral("رقم الموبايل مطلوب"));
    if (name.isEmpty() || password.isEmpty()) {
        return StandinResponse::json(envelope(false, QStringLiteral("الاسم وكلمة المرور مطلوبان"), errors), 422);
    }

    auto taken
        = [&](const char *sql, const QString &value) { return ctx.db.scalar(QLatin1String(sql), {value}).toInt() > 0; };
    if (!username.isEmpty() && taken("SELECT COUNT(*) FROM users WHERE username = ?", username))
        addError("username", QStringLiteral("اسم المستخدم مستخدم مسبقاً"));
    if (!email.isEmpty() && errors.value("email").isUndefined()
        && taken("SELECT COUNT(*) FROM users WHERE email = ?", email))
        addError("email", QStringLiteral("البريد الالكتروني مستخدم مسبقاً"));
    if (!mobile.isEmpty() && taken("SELECT COUNT(*) FROM users WHERE mobile = ?", mobile))
        addError("mobile", QStringLiteral("رقم الموبايل مستخدم مسبقاً"));
    if (!phone.isEmpty() && taken("SELECT COUNT(*) FROM users WHERE phone = ?", phone))
        addError("phone", QStringLiteral("رقم الهاتف مستخدم مسبقاً"));
    if (!errors.isEmpty())
        return StandinResponse::json(envelope(false, QStringLiteral("تحقق من البيانات المدخلة"), errors), 422);

    // As at sign-in, the answer carries a token that the e-mailed code makes usable.
    const QString token = randomHex(32);
    Transaction tx(ctx.db);
    const qint64 userId = createAccount(ctx.db, username, name, email, mobile, phone, city, password, 0);
    if (userId < 0
        || !ctx.db
                .run("INSERT INTO tokens (token, user_id, verified, uuid, created_at) VALUES (?, ?, 0, ?, ?)",
                    {token, userId, req.field("uuid"), nowText()})
                .isActive()
        || issueEmailCode(ctx.db, userId, email, QStringLiteral("register"), token).isEmpty() || !tx.commit())
        return fail(QStringLiteral("تعذر إنشاء الحساب"), 500);
    const QJsonObject data {
        {"access_token", token},
        {"token_type", "bearer"},
        {"expires_in", kTokenLifetimeSeconds},
        {"user", userJson(ctx.db, userId)},
    };
    return StandinResponse::json(
        envelope(true, QStringLiteral("تم إنشاء الحساب، أدخل رمز التحقق المرسل إلى بريدك"), data));
}

StandinResponse profile(Context &ctx, const HttpRequest &req)
{
    const qint64 userId = userIdByToken(ctx.db, req.bearerToken());
    if (userId < 0)
        return fail(QStringLiteral("Unauthenticated."), 401);
    return StandinResponse::json(envelope(true, QStringLiteral("بيانات المستخدم"), userJson(ctx.db, userId)));
}

} // namespace

void addAuthRoutes(StandinServer &server, Context &ctx)
{
    server.post("/api/users/auth/login", [&ctx](const HttpRequest &r) { return login(ctx, r); });
    server.post("/api/users/auth/verify-email-code", [&ctx](const HttpRequest &r) { return verifyCode(ctx, r); });
    server.post("/api/users/auth/register", [&ctx](const HttpRequest &r) { return registerAccount(ctx, r); });
    server.get("/api/users/auth/profile", [&ctx](const HttpRequest &r) { return profile(ctx, r); });
}
