#pragma once
#include <QJsonObject>
#include <QString>

class Database;

// Account helpers shared by the REST routes: passwords, tokens, e-mail codes
// and the user record as the client reads it.

QString randomHex(int bytes); // from the system's secure source
QString randomSixDigitCode();

QString hashPassword(const QString &password, const QString &saltHex);

// Inserts an account; returns its id, or -1.
qint64 createAccount(Database &db, const QString &username, const QString &name, const QString &email,
    const QString &mobile, const QString &phone, const QString &city, const QString &password, int active);

// The user record: "id" and "active" as integers, the rest as texts.
QJsonObject userJson(Database &db, qint64 userId);

qint64 userIdByEmail(Database &db, const QString &email); // -1 if none

// The account of a verified bearer token, or -1.
qint64 userIdByToken(Database &db, const QString &token);

// Makes a fresh code for the account, replacing any earlier one, "sends" it
// (outbox table and console) and returns it; empty if it could not be
// stored. `token` is the sign-in token the code was sent for (none for a
// registration).
QString issueEmailCode(
    Database &db, qint64 userId, const QString &email, const QString &purpose, const QString &token = QString());

enum class CodeCheck { Accepted, Wrong, Expired, NoCode, TooManyAttempts };
// On Accepted the code is used up and `issuedFor` holds the token it was
// sent for (empty if none).
CodeCheck checkEmailCode(Database &db, qint64 userId, const QString &code, QString *issuedFor = nullptr);

// Makes one pending token of the account usable: `sent` when it is one of
// the account's tokens, else `issuedFor`. Every other pending token stays
// unusable. Returns the token made usable, or an empty text.
QString verifyToken(Database &db, qint64 userId, const QString &sent, const QString &issuedFor);

constexpr int kCodeLifetimeSeconds = 10 * 60;
constexpr int kCodeAttempts = 5;
