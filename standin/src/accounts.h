#pragma once
#include <QJsonObject>
#include <QString>

class Database;

// Account helpers shared by the REST routes: passwords, tokens, e-mail codes
// and the user record as the client reads it.

QString randomHex(int bytes);          // from the system's secure source
QString randomSixDigitCode();

QString hashPassword(const QString &password, const QString &saltHex);

// Inserts an account; returns its id, or -1.
qint64 createAccount(Database &db, const QString &username, const QString &name,
                     const QString &email, const QString &mobile, const QString &phone,
                     const QString &city, const QString &password, int active);

// The user record: "id" and "active" as integers, the rest as texts.
QJsonObject userJson(Database &db, qint64 userId);

qint64 userIdByEmail(Database &db, const QString &email);   // -1 if none

// The account of a verified bearer token, or -1.
qint64 userIdByToken(Database &db, const QString &token);

// Makes a fresh code for the account, replacing any earlier one, "sends" it
// (outbox table and console) and returns it.
QString issueEmailCode(Database &db, qint64 userId, const QString &email, const QString &purpose);

enum class CodeCheck { Accepted, Wrong, Expired, NoCode, TooManyAttempts };
CodeCheck checkEmailCode(Database &db, qint64 userId, const QString &code);

constexpr int kCodeLifetimeSeconds = 10 * 60;
constexpr int kCodeAttempts = 5;
