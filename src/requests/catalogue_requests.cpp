/*
 * Posts one legacy action and turns the exchange into a load of the answer, or a LoadFailure
 * carrying one of the caller's three texts. The checks run in a fixed order: a front end answering
 * for a down service, a network failure as ActionApi::outcome reports it, no answer or no JSON,
 * and JSON that is not an object.
 */
#include "catalogue_requests.h"

namespace CatalogueRequests {

LoadRequest<HttpResponse> post(const FormFields &fields, const FailureTexts &texts)
{
    return [fields, texts](QObject *context, std::function<void(Loaded<HttpResponse>)> answered) {
        ActionApi().postExchange(fields, context, [texts, answered = std::move(answered)](HttpResult exchange) {
            const auto *failure = std::get_if<HttpFailure>(&exchange);
            // Computed before the exchange is moved into outcome(), after which `failure` must not
            // be read.
            const bool serviceDown = failure && failure->serviceDown();
            // A front end answering for a service that is down: out of reach
            // too, so a kept copy stands in and the load runs again by itself.
            if (failure && failure->frontEndOnly())
                return answered(LoadFailure {texts.noAnswer, true,
                    QStringLiteral("the service is down behind its front end (%1)").arg(failure->response->status),
                    true});
            const ActionResult result = ActionApi::outcome(std::move(exchange));
            if (std::holds_alternative<NetworkFailure>(result))
                return answered(LoadFailure {
                    texts.noNetwork, true, QStringLiteral("the service could not be reached"), serviceDown});
            auto *answer = std::get_if<std::optional<HttpResponse>>(&result);
            // Covers any other outcome, an empty answer, and a body that did not parse as JSON.
            if (!answer || !answer->has_value() || !(*answer)->json)
                return answered(LoadFailure {texts.noAnswer, false, QStringLiteral("no JSON answer")});
            if (!(*answer)->json->isObject())
                return answered(
                    LoadFailure {texts.notObject, false, QStringLiteral("the answer is not a JSON object")});
            answered(std::move(**answer));
        });
    };
}

} // namespace CatalogueRequests
