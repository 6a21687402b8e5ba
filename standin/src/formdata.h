#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// Reading of request bodies into text fields. The body is at most the
// server's size limit; the readers also stop after kMaxFormFields fields.

constexpr int kMaxFormFields = 1000;

// The boundary parameter of a multipart Content-Type, unquoted; empty if none.
QByteArray multipartBoundary(const QByteArray &contentType);

// Text parts of a multipart/form-data body, by part name. Parts without a
// name are skipped; a later part of the same name wins.
QMap<QString, QString> parseMultipart(const QByteArray &body, const QByteArray &boundary);

// application/x-www-form-urlencoded pairs ('+' is a blank, %XX decoded).
QMap<QString, QString> parseUrlEncoded(const QByteArray &body);

// A JSON body as an object, or nothing when it is not one or holds more than
// kMaxFormFields members in all (counted in one pass before it is parsed, so
// a body of a hundred thousand members costs a scan, not a parse).
std::optional<QJsonObject> readJsonObject(const QByteArray &body);

// Picks the reader by Content-Type: multipart, URL-encoded, or a JSON object
// (members turned into texts). Anything else gives no fields.
QMap<QString, QString> readFormFields(const QByteArray &contentType, const QByteArray &body);
