#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The stand-in's SQLite store. Every statement goes through `run` with bound
// parameters.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (and creates) <dir>/standin.sqlite. With `reset`, or when the
    // file is new, the schema is (re)made and the demo data written.
    bool open(const QString &dir, bool reset, QString *error);

    // Runs one statement with positional `?` parameters. On failure the
    // returned query is inactive and the error is printed to stderr.
    QSqlQuery run(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    bool transaction()
    {
        const bool ok = m_db.transaction();
        return noteFailure(ok, m_db.lastError());
    }
    bool commit()
    {
        const bool ok = m_db.commit();
        return noteFailure(ok, m_db.lastError());
    }
    bool rollback() { return m_db.rollback(); }
    // Statements refused because another process held the store (SQLite
    // "busy" or "locked") since the start: a route that met one has not
    // answered the question it was asked, so its answer is "try again".
    int busyFailures() const { return m_busyFailures; }

private:
    bool noteFailure(bool ok, const QSqlError &error);
    bool hasTable(const QString &name);
    bool createSchema();
    bool upgradeSchema();
    QString m_connection;
    QSqlDatabase m_db;
    int m_busyFailures = 0;
};

// All statements between its making and `commit()` take effect together or
// not at all: a route that changes several rows holds one, so that a crash
// leaves either the whole change or none of it. Without a commit it rolls
// back when it goes out of scope.
class Transaction
{
public:
    explicit Transaction(Database &db)
        : m_db(db)
        , m_open(db.transaction())
    { }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        if (m_db.commit())
            return true;
        m_db.rollback();
        return false;
    }

private:
    Database &m_db;
    bool m_open;
};

// Fills an empty schema with the demo catalogue, plans, coupons and accounts.
bool writeDemoData(Database &db);

QString nowText(); // "yyyy-MM-dd HH:mm:ss", UTC
QString todayText(); // "yyyy-MM-dd"
