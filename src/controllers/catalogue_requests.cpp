/*
 * Sorts an action result: a network failure, or anything but a decoded JSON object, sets the
 * matching user text and yields nullptr.
 */
#include "catalogue_requests.h"


namespace CatalogueRequests {

const HttpResponse *answerObject(const ActionResult &result, QString *failure)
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
