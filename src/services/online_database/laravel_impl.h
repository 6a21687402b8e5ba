#pragma once

#include "services/http_helper/http_helper.h"
#include "utils/failure.h"

// The outcome of one legacy action: the decoded answer (status 200), no value
// (201 to 299, a refused status, a time-out), NetworkFailure (the server could
// not be reached), or any other failure passed on unchanged.
using LegacyResult = std::variant<std::optional<HttpResponse>, NetworkFailure, HttpFailure>;
using LegacyCallback = std::function<void(LegacyResult)>;

// The client of the legacy action endpoint.
class LaravelImpl
{
public:
    LaravelImpl();
    explicit LaravelImpl(HttpHelper::Settings settings);

    // The fields of an action: "Action", then "auth" (the configured shared key),
    // then the action's own fields.
    static FormFields actionFields(const QString &action, const FormFields &fields = {});

    // Posts one action (fields including "Action" and "auth") as form data. The
    // loading overlays are closed before done runs, whatever the outcome.
    void postData(const FormFields &fields, QObject *context, LegacyCallback done) const;

private:
    std::optional<HttpHelper::Settings> m_settings;
};
