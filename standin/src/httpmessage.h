#pragma once
#include "requesthead.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// A whole request: its checked head and its body (at most the size limit).
struct ParsedRequest
{
    RequestHead head;
    QByteArray body;
};

// One request as a route handler sees it, with the path captures of the
// matched route and the form fields (multipart, URL-encoded or a flat JSON
// object) read lazily.
class HttpRequest
{
public:
    HttpRequest(const ParsedRequest &request, QStringList captures);

    const QByteArray &method() const { return m_request.head.method; }
    const QUrl &url() const { return m_request.head.url; }
    QString path() const { return m_request.head.url.path(); }
    const QByteArray &body() const { return m_request.body; }
    QString capture(int i) const { return m_captures.value(i); }
    QByteArray header(const QByteArray &name) const { return m_request.head.header(name); }
    bool hasHeader(const QByteArray &name) const; // case-insensitive
    QString bearerToken() const; // empty when none
    const QMap<QString, QString> &form() const;
    QString field(const QString &name) const { return form().value(name); }
    bool hasField(const QString &name) const { return form().contains(name); }

private:
    const ParsedRequest &m_request;
    QStringList m_captures;
    mutable bool m_formRead = false;
    mutable QMap<QString, QString> m_form;
};

struct StandinResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static StandinResponse json(const QJsonObject &object, int status = 200);
    static StandinResponse jsonArray(const QJsonArray &array, int status = 200);
    static StandinResponse html(const QString &page, int status = 200);
    static StandinResponse text(const QByteArray &message, int status);
    static StandinResponse redirect(const QString &location);
};

// The status line's reason phrase ("OK", "Not Found", ...).
QByteArray reasonPhrase(int status);

// The REST envelope: {"success", "message", "data"?}.
QJsonObject envelope(bool success, const QString &message, const QJsonValue &data = QJsonValue::Undefined);
