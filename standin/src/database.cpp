#include "database.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTextStream>

namespace {
QAtomicInt connectionCounter;

// One row per coupon taken, naming the subscription it paid for.
const char kCouponUses[] = "CREATE TABLE coupon_uses (id INTEGER PRIMARY KEY, coupon_id INTEGER NOT NULL,"
                           " user_id INTEGER NOT NULL, subscription_id INTEGER NOT NULL UNIQUE, created_at TEXT)";

const char *const kSchema[] = {
    "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " mobile TEXT NOT NULL UNIQUE, phone TEXT, city TEXT, password_salt TEXT,"
    " password_hash TEXT, active INTEGER NOT NULL DEFAULT 0, add_date TEXT,"
    " created_at TEXT)",
    "CREATE TABLE tokens (token TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
    " verified INTEGER NOT NULL DEFAULT 0, uuid TEXT, created_at TEXT)",
    "CREATE TABLE codes (user_id INTEGER PRIMARY KEY, code TEXT NOT NULL,"
    " expires_at INTEGER NOT NULL, attempts_left INTEGER NOT NULL, token TEXT)",
    "CREATE TABLE outbox (id INTEGER PRIMARY KEY, email TEXT, code TEXT, purpose TEXT,"
    " created_at TEXT)",
    "CREATE TABLE classes (id INTEGER PRIMARY KEY, title TEXT NOT NULL)",
    "CREATE TABLE teachers (id INTEGER PRIMARY KEY, title TEXT NOT NULL)",
    "CREATE TABLE books (id INTEGER PRIMARY KEY, class_id INTEGER NOT NULL,"
    " semester INTEGER NOT NULL, name TEXT, title TEXT)",
    "CREATE TABLE pages (id INTEGER PRIMARY KEY, title TEXT, content TEXT, added_by TEXT,"
    " date TEXT, image TEXT, active TEXT)",
    "CREATE TABLE plans (id INTEGER PRIMARY KEY, tag TEXT, name TEXT, description TEXT,"
    " is_active INTEGER, price INTEGER, signup_fee INTEGER, currency TEXT,"
    " trial_period INTEGER, trial_interval TEXT, trial_mode TEXT, grace_period INTEGER,"
    " grace_interval TEXT, invoice_period INTEGER, invoice_interval TEXT, tier INTEGER,"
    " created_at TEXT, updated_at TEXT)",
    "CREATE TABLE coupons (id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, type TEXT,"
    " value TEXT, is_enabled INTEGER, quantity INTEGER, max_uses INTEGER, expires_at TEXT,"
    " created_at TEXT, updated_at TEXT)",
    "CREATE TABLE subscriptions (id INTEGER PRIMARY KEY, user_id INTEGER, plan_id INTEGER,"
    " type TEXT, detail TEXT, created_at TEXT)",
    kCouponUses,
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, user_id INTEGER, plan_id INTEGER,"
    " status TEXT, created_at TEXT)",
    "CREATE TABLE pushes (id INTEGER PRIMARY KEY, uuid TEXT, model TEXT, platform TEXT,"
    " created_at TEXT)",
    "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT, phone_number TEXT, email TEXT,"
    " details TEXT, has_authorization INTEGER, user_id INTEGER, created_at TEXT)",
    "CREATE TABLE transactions (id INTEGER PRIMARY KEY, reference TEXT NOT NULL UNIQUE,"
    " email TEXT, amount INTEGER, user_id TEXT, plan_id TEXT, status TEXT NOT NULL,"
    " card_last4 TEXT, used INTEGER NOT NULL DEFAULT 0, created_at TEXT, paid_at TEXT)",
};
} // namespace

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString todayText()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
}

Database::Database()
    : m_connection(QStringLiteral("standin-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{ }

Database::~Database()
{
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Database::open(const QString &dir, bool reset, QString *error)
{
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create data folder %1").arg(dir);
        return false;
    }
    const QString file = QDir(dir).filePath(QStringLiteral("standin.sqlite"));
    if (reset) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    run(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode a commit survives the process being killed; NORMAL only
    // gives up durability against a power cut, which a stand-in can afford.
    run(QStringLiteral("PRAGMA synchronous=NORMAL"));
    run(QStringLiteral("PRAGMA busy_timeout=5000"));
    // A first start killed while filling the store leaves an empty file:
    // the schema is looked for, not the file.
    if (!hasTable(QStringLiteral("users"))) {
        Transaction fill(*this);
        if (!createSchema() || !writeDemoData(*this) || !fill.commit()) {
            if (error)
                *error = QStringLiteral("cannot write the demo data");
            return false;
        }
    }
    if (!upgradeSchema()) {
        if (error)
            *error = QStringLiteral("cannot bring the store up to date");
        return false;
    }
    return true;
}

bool Database::hasTable(const QString &name)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {name})
               .toInt()
        > 0;
}

// Stores made by earlier versions lack the coupon uses and the token a
// code was sent for.
bool Database::upgradeSchema()
{
    Transaction upgrade(*this);
    if (!hasTable(QStringLiteral("coupon_uses")) && !run(QLatin1String(kCouponUses)).isActive())
        return false;
    if (!scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('codes') WHERE name = 'token'")).toInt()
        && !run(QStringLiteral("ALTER TABLE codes ADD COLUMN token TEXT")).isActive())
        return false;
    return upgrade.commit();
}

bool Database::createSchema()
{
    for (const char *statement : kSchema) {
        if (!run(QString::fromLatin1(statement)).isActive())
            return false;
    }
    return true;
}

QSqlQuery Database::run(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql)) {
        QTextStream(stderr) << "sql prepare failed: " << q.lastError().text() << Qt::endl;
        return q;
    }
    for (const QVariant &p : params)
        q.addBindValue(p);
    const bool ok = q.exec();
    if (!noteFailure(ok, q.lastError()))
        QTextStream(stderr) << "sql failed: " << q.lastError().text() << Qt::endl;
    return q;
}

bool Database::noteFailure(bool ok, const QSqlError &error)
{
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), extended codes included.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    if (!ok && (code == 5 || code == 6))
        ++m_busyFailures;
    return ok;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = run(sql, params);
    if (q.isActive() && q.next())
        return q.value(0);
    return {};
}
