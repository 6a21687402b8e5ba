#include "accounts.h"
#include "database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QTextStream>

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QString randomSixDigitCode()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

QString hashPassword(const QString &password, const QString &saltHex)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), QByteArray::fromHex(saltHex.toLatin1()), 20000, 32);
    return QString::fromLatin1(key.toHex());
}

qint64 createAccount(Database &db, const QString &username, const QString &name, const QString &email,
    const QString &mobile, const QString &phone, const QString &city, const QString &password, int active)
{
    const QString salt = randomHex(16);
    QSqlQuery q = db.run("INSERT INTO users (username, name, email, mobile, phone, city, password_salt,"
                         " password_hash, active, add_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {username, name, email, mobile, phone, city, salt, hashPassword(password, salt), active, todayText(),
            nowText()});
    if (!q.isActive())
        return -1;
    return q.lastInsertId().toLongLong();
}

QJsonObject userJson(Database &db, qint64 userId)
{
    QSqlQuery q = db.run("SELECT id, active, username, name, email, mobile, phone, city, add_date"
                         " FROM users WHERE id = ?",
        {userId});
    if (!q.next())
        return {};
    auto text = [&](int i) { return q.isNull(i) ? QJsonValue() : QJsonValue(q.value(i).toString()); };
    // Key order follows the client's own record.
    return QJsonObject {
        {"id", q.value(0).toLongLong()},
        {"active", q.value(1).toInt()},
        {"token", QJsonValue()},
        {"info", QJsonValue()},
        {"username", text(2)},
        {"name", text(3)},
        {"email", text(4)},
        {"mobile", text(5)},
        {"phone", text(6)},
        {"city", text(7)},
        {"add_date", text(8)},
    };
}

qint64 userIdByEmail(Database &db, const QString &email)
{
    const QVariant v = db.scalar("SELECT id FROM users WHERE email = ?", {email.trimmed()});
    return v.isValid() ? v.toLongLong() : -1;
}

qint64 userIdByToken(Database &db, const QString &token)
{
    if (token.isEmpty())
        return -1;
    const QVariant v = db.scalar("SELECT user_id FROM tokens WHERE token = ? AND verified = 1", {token});
    return v.isValid() ? v.toLongLong() : -1;
}

QString issueEmailCode(Database &db, qint64 userId, const QString &email, const QString &purpose, const QString &token)
{
    const QString code = randomSixDigitCode();
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + kCodeLifetimeSeconds;
    if (!db.run("INSERT OR REPLACE INTO codes (user_id, code, expires_at, attempts_left, token)"
                " VALUES (?, ?, ?, ?, ?)",
               {userId, code, expires, kCodeAttempts, token.isEmpty() ? QVariant() : QVariant(token)})
             .isActive()
        || !db.run("INSERT INTO outbox (email, code, purpose, created_at) VALUES (?, ?, ?, ?)",
                  {email, code, purpose, nowText()})
                .isActive())
        return {};
    QTextStream(stdout) << "# mail to " << email << ": your RUVO code is " << code << Qt::endl;
    return code;
}

CodeCheck checkEmailCode(Database &db, qint64 userId, const QString &code, QString *issuedFor)
{
    QSqlQuery q = db.run("SELECT code, expires_at, attempts_left, token FROM codes WHERE user_id = ?", {userId});
    if (!q.next())
        return CodeCheck::NoCode;
    const QString stored = q.value(0).toString();
    const qint64 expires = q.value(1).toLongLong();
    const int attempts = q.value(2).toInt();
    const QString token = q.value(3).toString();
    q.finish();
    if (QDateTime::currentSecsSinceEpoch() > expires) {
        db.run("DELETE FROM codes WHERE user_id = ?", {userId});
        return CodeCheck::Expired;
    }
    if (attempts <= 0)
        return CodeCheck::TooManyAttempts;
    // Compare without an early exit.
    const QByteArray a = stored.toUtf8();
    const QByteArray b = code.trimmed().toUtf8();
    int diff = a.size() ^ b.size();
    for (int i = 0; i < a.size(); ++i)
        diff |= a[i] ^ (i < b.size() ? b[i] : 0);
    if (diff != 0) {
        db.run("UPDATE codes SET attempts_left = attempts_left - 1 WHERE user_id = ?", {userId});
        return attempts - 1 <= 0 ? CodeCheck::TooManyAttempts : CodeCheck::Wrong;
    }
    db.run("DELETE FROM codes WHERE user_id = ?", {userId});
    if (issuedFor)
        *issuedFor = token;
    return CodeCheck::Accepted;
}

QString verifyToken(Database &db, qint64 userId, const QString &sent, const QString &issuedFor)
{
    for (const QString &token : {sent, issuedFor}) {
        if (token.isEmpty())
            continue;
        if (db.scalar("SELECT COUNT(*) FROM tokens WHERE token = ? AND user_id = ?", {token, userId}).toInt() == 0)
            continue; // another account's token (or none): never this code's to verify
        db.run("UPDATE tokens SET verified = 1 WHERE token = ? AND user_id = ?", {token, userId});
        return token;
    }
    return {};
}
