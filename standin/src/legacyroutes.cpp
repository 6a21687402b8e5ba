/*
 * Serves the older form-post action API on a single POST route. action() checks the "auth" field
 * against the configured key, then picks one of four operations by the exact, case-sensitive
 * "Action" field. Each operation reads its own form fields and queries or inserts through ctx.db.
 * Every reply is an HTTP 200 JSON body: failures come from refuse() with "status" set to "failed"
 * and a message, so success and failure differ only in the body.
 */
#include "context.h"

#include <QJsonArray>

// The older action endpoint: one URL, form posts, the operation in "Action"
// and the shared key in "auth". Answers carry "status" ("success" or not).
namespace {

StandinResponse refuse(const QString &message)
{
    // StandinResponse::json defaults to status 200, so a refusal is not an HTTP error status.
    return StandinResponse::json(QJsonObject {{"status", "failed"}, {"message", message}});
}

QJsonValue textOrNull(const QVariant &v)
{
    // SQL NULL becomes JSON null; any other value is sent as a string, so an integer 3 is sent as
    // "3".
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

QJsonArray idTitleList(Database &db, const char *sql)
{
    QJsonArray list;
    QSqlQuery q = db.run(QLatin1String(sql));
    while (q.next())
        list.append(QJsonObject {{"id", q.value(0).toString()}, {"title", textOrNull(q.value(1))}});
    return list;
}

StandinResponse listClasses(Context &ctx)
{
    return StandinResponse::json(QJsonObject {
        {"status", "success"},
        {"classes", idTitleList(ctx.db, "SELECT id, title FROM classes ORDER BY id")},
        {"teachers", idTitleList(ctx.db, "SELECT id, title FROM teachers ORDER BY id")},
    });
}

StandinResponse regPush(Context &ctx, const HttpRequest &req)
{
    const QString uuid = req.field("uuid");
    if (uuid.isEmpty())
        return refuse(QStringLiteral("uuid is required"));
    QSqlQuery q = ctx.db.run("INSERT INTO pushes (uuid, model, platform, created_at) VALUES (?, ?, ?, ?)",
        {uuid, req.hasField("model") ? QVariant(req.field("model")) : QVariant(), req.field("platform"), nowText()});
    // An inactive query means the insert failed, so no id is returned.
    if (!q.isActive())
        return refuse(QStringLiteral("could not register"));
    return StandinResponse::json(QJsonObject {{"status", "success"}, {"id", q.lastInsertId().toString()}});
}

StandinResponse listUserBooks(Context &ctx, const HttpRequest &req)
{
    // The token is checked before the class is looked up, so a wrong token is refused without
    // touching the database.
    if (req.field("token") != ctx.settings.booksToken)
        return refuse(QStringLiteral("invalid token"));
    // The id is trimmed, so " 5 " looks up class "5". A count of zero rows refuses the request.
    const QString classId = req.field("id").trimmed();
    if (!ctx.db.scalar("SELECT COUNT(*) FROM classes WHERE id = ?", {classId}).toInt())
        return refuse(QStringLiteral("unknown class"));

    QJsonArray semesters[2];
    QSqlQuery q
        = ctx.db.run("SELECT id, semester, name, title FROM books WHERE class_id = ? ORDER BY semester, id", {classId});
    while (q.next()) {
        const QString id = q.value(0).toString();
        const int semester = q.value(1).toInt();
        const QJsonObject book {
            {"id", id},
            {"url", ctx.serviceOrigin() + QStringLiteral("/books/") + id},
            {"name", textOrNull(q.value(2))},
            {"title", textOrNull(q.value(3))},
            {"class", classId},
            {"semeter", QString::number(semester)},
            {"img", ctx.serviceOrigin() + QStringLiteral("/covers/") + id + QStringLiteral(".png")},
        };
        // Semester 2 goes to "second"; every other value, whether 1, 0 or 3, goes to "first".
        semesters[semester == 2 ? 1 : 0].append(book);
    }
    return StandinResponse::json(QJsonObject {
        {"status", "success"},
        {"data", QJsonObject {{"first", semesters[0]}, {"second", semesters[1]}}},
    });
}

StandinResponse page(Context &ctx, const HttpRequest &req)
{
    QSqlQuery q = ctx.db.run("SELECT id, title, content, added_by, date, image, active FROM pages WHERE id = ?",
        {req.field("page").trimmed()});
    // Only the first row is used, and an id with no row is refused with "page not found".
    if (!q.next())
        return refuse(QStringLiteral("page not found"));
    return StandinResponse::json(QJsonObject {
        {"status", "success"},
        {"page",
            QJsonObject {
                {"id", q.value(0).toString()},
                {"title", textOrNull(q.value(1))},
                {"content", textOrNull(q.value(2))},
                {"added_by", textOrNull(q.value(3))},
                {"date", textOrNull(q.value(4))},
                {"image", textOrNull(q.value(5))},
                {"active", textOrNull(q.value(6))},
            }},
    });
}

StandinResponse action(Context &ctx, const HttpRequest &req)
{
    // The key is checked first, so an unknown action sent with a wrong key gets "not authorised"
    // rather than "unknown action".
    if (req.field("auth") != ctx.settings.legacyKey)
        return refuse(QStringLiteral("not authorised"));
    const QString name = req.field("Action");
    if (name == QLatin1String("ListClasses"))
        return listClasses(ctx);
    if (name == QLatin1String("RegPush"))
        return regPush(ctx, req);
    if (name == QLatin1String("ListUserBooks"))
        return listUserBooks(ctx, req);
    if (name == QLatin1String("Page"))
        return page(ctx, req);
    return refuse(QStringLiteral("unknown action"));
}

} // namespace

void addLegacyRoutes(StandinServer &server, Context &ctx)
{
    // ctx is captured by reference, so it must outlive the server and its route.
    server.post("/new-api/App.php", [&ctx](const HttpRequest &r) { return action(ctx, r); });
}
