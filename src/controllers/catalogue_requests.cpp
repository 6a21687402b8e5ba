#include "catalogue_requests.h"

#include "utils/app_config.h"

namespace CatalogueRequests {

FormFields actionFields(const QString &action, const FormFields &fields)
{
    FormFields all{{QStringLiteral("Action"), action}};
    all.append(fields);
    all.append({QStringLiteral("auth"), AppConfig::current().legacyKey});
    return all;
}

const HttpResponse *answerObject(const LegacyResult &result, QString *failure)
{
    if (std::holds_alternative<NetworkFailure>(result)) {
        *failure = kNoNetwork;
        return nullptr;
    }
    const auto *answer = std::get_if<std::optional<HttpResponse>>(&result);
    if (!answer || !answer->has_value() || !(*answer)->json || !(*answer)->json->isObject()) {
        *failure = kNoAnswer;
        return nullptr;
    }
    return &answer->value();
}

} // namespace CatalogueRequests
