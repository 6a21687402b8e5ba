#include "catalogue_requests.h"

namespace CatalogueRequests {

LoadRequest<HttpResponse> post(const FormFields &fields, const FailureTexts &texts)
{
    return [fields, texts](QObject *context, std::function<void(Loaded<HttpResponse>)> answered) {
        ActionApi().postData(fields, context, [texts, answered = std::move(answered)](ActionResult result) {
            if (std::holds_alternative<NetworkFailure>(result))
                return answered(
                    LoadFailure {texts.noNetwork, true, QStringLiteral("the service could not be reached")});
            auto *answer = std::get_if<std::optional<HttpResponse>>(&result);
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
