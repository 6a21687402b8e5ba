/*
 * Serves JSON listings of the outbox, contacts, pushes and orders tables, each ordered by id,
 * along with the request counters kept in ctx.stats. It also lets a client set or clear entries in
 * ctx.faults. addDevRoutes and addFaultRoutes register their handlers separately, so the fault
 * routes exist only if the caller adds them. Every handler captures ctx by reference, so the
 * Context must outlive the server's routes. Each listing maps SQL columns to JSON keys one by one,
 * with created_at sent as "time".
 */
#include "context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

// Routes for demos and tests: the e-mails "sent", request counters, stored
// contact messages and push registrations, and (with --faults) injected faults.
namespace {

// Keeps SQL NULL apart from an empty string: a NULL column becomes JSON null, and any other value
// becomes its text form.
QJsonValue textOrNull(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

StandinResponse outbox(Context &ctx, const HttpRequest &req)
{
    const QString email = QUrlQuery(req.url()).queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    QSqlQuery q = email.isEmpty()
        ? ctx.db.run("SELECT id, email, code, purpose, created_at FROM outbox ORDER BY id")
        : ctx.db.run("SELECT id, email, code, purpose, created_at FROM outbox WHERE email = ? COLLATE NOCASE"
                     " ORDER BY id",
            {email});
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject {{"id", q.value(0).toLongLong()}, {"email", q.value(1).toString()},
            {"code", q.value(2).toString()}, {"purpose", q.value(3).toString()}, {"time", q.value(4).toString()}});
    }
    return StandinResponse::jsonArray(list);
}

StandinResponse stats(Context &ctx)
{
    return StandinResponse::json(QJsonObject {
        {"covers", ctx.stats.pathsJson(QStringLiteral("/covers/"))},
        {"books", ctx.stats.pathsJson(QStringLiteral("/books/"))},
        {"requests", ctx.stats.pathsJson()},
        {"routes", ctx.stats.routesJson()},
    });
}

StandinResponse contacts(Context &ctx)
{
    QSqlQuery q = ctx.db.run("SELECT id, name, phone_number, email, details, has_authorization, user_id,"
                             " created_at FROM contacts ORDER BY id");
    QJsonArray list;
    while (q.next()) {
        // has_authorization becomes a JSON boolean by comparison with zero, and a NULL user_id
        // becomes JSON null rather than 0.
        list.append(QJsonObject {{"id", q.value(0).toLongLong()}, {"name", q.value(1).toString()},
            {"phone_number", q.value(2).toString()}, {"email", q.value(3).toString()},
            {"Details", q.value(4).toString()}, {"authorization", q.value(5).toInt() != 0},
            {"user_id", q.isNull(6) ? QJsonValue() : QJsonValue(q.value(6).toLongLong())},
            {"time", q.value(7).toString()}});
    }
    return StandinResponse::jsonArray(list);
}

StandinResponse pushes(Context &ctx)
{
    QSqlQuery q = ctx.db.run("SELECT id, uuid, model, platform, created_at FROM pushes ORDER BY id");
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject {{"id", q.value(0).toLongLong()}, {"uuid", q.value(1).toString()},
            {"model", textOrNull(q.value(2))}, {"platform", textOrNull(q.value(3))}, {"time", q.value(4).toString()}});
    }
    return StandinResponse::jsonArray(list);
}

StandinResponse orders(Context &ctx)
{
    QSqlQuery q = ctx.db.run("SELECT id, user_id, plan_id, status, created_at FROM orders ORDER BY id");
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject {{"id", q.value(0).toLongLong()}, {"user_id", q.value(1).toLongLong()},
            {"plan_id", q.value(2).toLongLong()}, {"status", q.value(3).toString()}, {"time", q.value(4).toString()}});
    }
    return StandinResponse::jsonArray(list);
}

StandinResponse setFault(Context &ctx, const HttpRequest &req)
{
    // A body that is not a JSON object parses to an empty object, so its empty path fails the '/'
    // check below with a 400.
    const QJsonObject o = QJsonDocument::fromJson(req.body()).object();
    // clear wins over every other field: the table is emptied and the empty listing returned,
    // whatever path or count came with it.
    if (o.value("clear").toBool()) {
        ctx.faults.clear();
        return StandinResponse::json(QJsonObject {{"success", true}, {"faults", ctx.faults.toJson()}});
    }
    const QString path = o.value("path").toString();
    if (!path.startsWith(QLatin1Char('/')))
        return StandinResponse::json(envelope(false, QStringLiteral("\"path\" must start with /")), 400);
    Fault f;
    // count defaults to 1 when it is absent or not a number, so a fault normally hits only the
    // next matching request.
    f.remaining = o.value("count").toInt(1);
    f.status = o.value("status").toInt(0);
    const QJsonValue body = o.value("body");
    // A string body is stored as its UTF-8 bytes and an object or array as compact JSON. Numbers,
    // booleans and an absent body store no body.
    f.body = body.isString() ? body.toString().toUtf8()
        : body.isObject()    ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
        : body.isArray()     ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                             : QByteArray();
    // "delay" takes precedence over "delay_ms", and the result is clamped to 0..120000 ms, so a
    // delay of 500000 is stored as 120000 and a negative one as 0.
    f.delayMs = qBound(0, o.value("delay").toInt(o.value("delay_ms").toInt(0)), 120000);
    f.close = o.value("close").toBool();
    f.process = f.close && o.value("process").toBool();
    f.bodyContains = o.value("body_contains").toString().toUtf8();
    // A fault must do something. For example, {"path":"/x"} alone has count 1 but status 0, no
    // delay and no close, so it is refused; a count of zero or less is refused too.
    if (f.remaining <= 0 || (!f.close && f.status == 0 && f.delayMs == 0))
        return StandinResponse::json(
            envelope(false, QStringLiteral("give a count and a status, a delay or close")), 400);
    if (f.status != 0 && (f.status < 100 || f.status > 599))
        return StandinResponse::json(envelope(false, QStringLiteral("bad status")), 400);
    // Setting a path that is already listed replaces its fault; set() fails only for a new path
    // once the table is full.
    if (!ctx.faults.set(path, f))
        return StandinResponse::json(envelope(false, QStringLiteral("too many faulty paths; clear them first")), 400);
    return StandinResponse::json(QJsonObject {{"success", true}, {"faults", ctx.faults.toJson()}});
}

} // namespace

void addDevRoutes(StandinServer &server, Context &ctx)
{
    server.get("/dev/outbox", [&ctx](const HttpRequest &r) { return outbox(ctx, r); });
    server.get("/dev/stats", [&ctx](const HttpRequest &) { return stats(ctx); });
    server.get("/dev/contacts", [&ctx](const HttpRequest &) { return contacts(ctx); });
    server.get("/dev/pushes", [&ctx](const HttpRequest &) { return pushes(ctx); });
    server.get("/dev/orders", [&ctx](const HttpRequest &) { return orders(ctx); });
}

void addFaultRoutes(StandinServer &server, Context &ctx)
{
    server.post("/dev/faults", [&ctx](const HttpRequest &r) { return setFault(ctx, r); });
    server.get("/dev/faults", [&ctx](const HttpRequest &) {
        return StandinResponse::json(QJsonObject {{"faults", ctx.faults.toJson()}});
    });
}
