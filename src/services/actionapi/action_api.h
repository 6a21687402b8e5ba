#pragma once

#include "services/http/failure.h"
#include "services/http/form_client.h"

// The outcome of one legacy action: the decoded answer (status 200), no value
// (201 to 299, a refused status), NetworkFailure (the server could not be
// reached, or nothing came in time), or any other failure passed on unchanged.
using ActionResult = std::variant<std::optional<HttpResponse>, NetworkFailure, HttpFailure>;
using ActionCallback = std::function<void(ActionResult)>;

// The client of the legacy action endpoint.
class ActionApi
{
public:
    ActionApi();
    explicit ActionApi(FormClient::Settings settings);

    // Where an action's "auth" field (the configured shared key) goes: the
    // account and page actions send it right after "Action", the catalogue's last.
    enum class AuthField { AfterAction, Last };
    // The fields of an action: "Action", the action's own fields and "auth".
    static FormFields actionFields(
        const QString &action, const FormFields &fields = {}, AuthField auth = AuthField::AfterAction);

    // Posts one action (fields including "Action" and "auth") as form data.
    void postData(const FormFields &fields, QObject *context, ActionCallback done) const;
    // The same post, with the exchange handed over as it came, for a caller
    // that must tell a service down behind its front end from one that refused.
    void postExchange(const FormFields &fields, QObject *context, HttpCallback done) const;
    // How an exchange reads as an action's outcome (what postData hands over).
    static ActionResult outcome(HttpResult result);

private:
    std::optional<FormClient::Settings> m_settings;
};
