#pragma once

#include "http_client.h"

// The configuration of the legacy action endpoint's client (also used, with
// absolute URLs, for the payment gateway): form bodies, "Accept: application/json",
// 50 s time-outs, statuses 200 to 299 accepted. A new one for every action.
class FormClient
{
public:
    struct Settings
    {
        QUrl baseUrl; // the endpoint itself; actions are posted to it
        int connectTimeoutMs = 50000;
        int receiveTimeoutMs = 50000;
    };

    FormClient();
    explicit FormClient(Settings settings);

    const HttpOptions &options() const { return m_options; }
    // Extra headers for this client, e.g. the gateway's "Authorization".
    void addHeader(const QByteArray &name, const QByteArray &value) { m_options.addHeader(name, value); }

    // Multipart form data to the endpoint (empty path) or a path or absolute URL.
    void postForm(const FormFields &fields, QObject *context, HttpCallback done, const QString &path = {}) const;
    // A map body in the default content type (form-encoded).
    void postMap(const QString &pathOrUrl, const UrlFormMap &map, QObject *context, HttpCallback done) const;
    void get(const QString &pathOrUrl, QObject *context, HttpCallback done) const;

    static QByteArray defaultContentType()
    {
        return QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    }

private:
    HttpOptions m_options;
};
