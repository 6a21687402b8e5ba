#pragma once

#include "services/http/http_client.h"

// The client of the service's REST API: JSON answers, the session's bearer token.
// Every call builds its headers afresh from the session store, so the token sent
// is always the one stored at the moment of the call. Every status up to 500 is
// handed over as a response (callers decide on the envelope's "success"); 501
// and above fail with HttpFailure::Kind::Status.
class ApiService
{
public:
    struct Settings
    {
        QUrl baseUrl; // ends in "/api/"
        int connectTimeoutMs = 90000;
        int receiveTimeoutMs = 90000;
    };

    // Settings from the app configuration and the default time-outs.
    ApiService();
    explicit ApiService(Settings settings);

    // The configuration of one call, reading the token from the session store now.
    HttpOptions httpClient() const;
    // The headers every JSON service call carries: "accept" and "cache-control".
    static HttpOptions jsonOptions(const QUrl &baseUrl, int timeoutMs);

    void get(const QString &path, QObject *context, HttpCallback done) const;
    void post(const QString &path, const FormFields &fields, QObject *context, HttpCallback done) const;

private:
    Settings m_settings;
};
