#include "accounts.h"
#include "context.h"
#include "formdata.h"

#include <QJsonDocument>
#include <QJsonParseError>

// The contact-message API: a JSON post with "name", "phone_number", "email"
// and "Details". Refusals still answer 200 so that the client shows the
// "message"; whether an Authorization header came is kept for tests.
namespace {

StandinResponse contact(Context &ctx, const HttpRequest &req)
{
    const std::optional<QJsonObject> read = readJsonObject(req.body());
    if (!read)
        return StandinResponse::json(QJsonObject {{"success", false},
            {"message", "the body must be a JSON object of at most " + QString::number(kMaxFormFields) + " members"}});
    const QJsonObject body = *read;
    for (const char *member : {"name", "phone_number", "email", "Details"}) {
        const QJsonValue v = body.value(QLatin1String(member));
        if (!v.isString() || v.toString().trimmed().isEmpty()) {
            return StandinResponse::json(QJsonObject {
                {"success", false}, {"message", QStringLiteral("الحقل %1 مطلوب").arg(QLatin1String(member))}});
        }
    }
    const bool hasAuth = req.hasHeader("Authorization");
    const qint64 userId = userIdByToken(ctx.db, req.bearerToken());
    QSqlQuery q = ctx.db.run("INSERT INTO contacts (name, phone_number, email, details, has_authorization,"
                             " user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {body.value("name").toString(), body.value("phone_number").toString(), body.value("email").toString(),
            body.value("Details").toString(), hasAuth ? 1 : 0, userId < 0 ? QVariant() : QVariant(userId), nowText()});
    if (!q.isActive())
        return StandinResponse::json(QJsonObject {{"success", false}, {"message", "could not store the message"}}, 500);
    return StandinResponse::json(QJsonObject {
        {"success", true}, {"message", QStringLiteral("تم استلام رسالتك")}, {"id", q.lastInsertId().toLongLong()}});
}

} // namespace

void addContactRoutes(StandinServer &server, Context &ctx)
{
    server.post("/api/v1/contacts", [&ctx](const HttpRequest &r) { return contact(ctx, r); });
}
