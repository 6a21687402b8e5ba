#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The stand-in's SQLite store. Every statement goes through `run` with bound
// parameters.
class Database {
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
    bool transaction() { return m_db.transaction(); }
    bool commit() { return m_db.commit(); }
    bool rollback() { return m_db.rollback(); }

private:
    bool createSchema();
    QString m_connection;
    QSqlDatabase m_db;
};

// Fills an empty schema with the demo catalogue, plans, coupons and accounts.
bool writeDemoData(Database &db);

QString nowText();            // "yyyy-MM-dd HH:mm:ss", UTC
QString todayText();          // "yyyy-MM-dd"
