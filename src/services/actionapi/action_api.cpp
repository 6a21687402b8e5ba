#include "action_api.h"

#include "logging/logging.h"
#include "settings/app_config.h"

#include <QPointer>

ActionApi::ActionApi() = default;

ActionApi::ActionApi(FormClient::Settings settings)
    : m_settings(std::move(settings))
{ }

FormFields ActionApi::actionFields(const QString &action, const FormFields &fields, AuthField auth)
{
    const FormFields::value_type key {QStringLiteral("auth"), AppConfig::current().legacyKey};
    FormFields all {{QStringLiteral("Action"), action}};
    if (auth == AuthField::AfterAction)
        all.append(key);
    all.append(fields);
    if (auth == AuthField::Last)
        all.append(key);
    return all;
}

ActionResult ActionApi::outcome(HttpResult result)
{
    if (auto *response = std::get_if<HttpResponse>(&result)) {
        if (response->status == 200)
            return std::optional<HttpResponse>(std::move(*response));
        return std::optional<HttpResponse>(); // 201 to 299: no value
    }
    HttpFailure &failure = std::get<HttpFailure>(result);
    switch (failure.kind) {
    case HttpFailure::Kind::Timeout:
        // Nothing came in time: for the caller the server was out of reach,
        // and a later try may well get through.
        diag(QStringLiteral("ex: "), failure.message);
        return NetworkFailure {};
    case HttpFailure::Kind::Status:
    case HttpFailure::Kind::TooLarge:
    case HttpFailure::Kind::Cancelled:
        diag(QStringLiteral("ex: "),
            failure.response ? QString::fromUtf8(Mask::body(failure.response->body)) : failure.message);
        return std::optional<HttpResponse>();
    case HttpFailure::Kind::Connection:
        return NetworkFailure {};
    case HttpFailure::Kind::Certificate:
    case HttpFailure::Kind::Undecodable:
    case HttpFailure::Kind::Other:
        break;
    }
    return std::move(failure);
}

void ActionApi::postData(const FormFields &fields, QObject *context, ActionCallback done) const
{
    postExchange(fields, context, [done = std::move(done)](HttpResult result) { done(outcome(std::move(result))); });
}

void ActionApi::postExchange(const FormFields &fields, QObject *context, HttpCallback done) const
{
    const FormClient helper = m_settings ? FormClient(*m_settings) : FormClient();
    // Whoever asked may be gone by then: the answer is dropped.
    QPointer<QObject> guard(context);
    helper.postForm(
        fields, nullptr, [guard, hasContext = context != nullptr, done = std::move(done)](HttpResult result) {
            if (hasContext && !guard)
                return;
            done(std::move(result));
        });
}
