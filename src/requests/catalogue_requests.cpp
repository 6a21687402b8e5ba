#include "catalogue_requests.h"

namespace CatalogueRequests {

LoadRequest<HttpResponse> post(const FormFields &fields, const FailureTexts &texts)
{
    return [fields, texts](QObject *context, std::function<void(Loaded<HttpResponse>)> answered) {
        ActionApi().postData(fields, context, [texts, answered = std::move(answered)](ActionResult result) {
            if (std::holds_alternative<NetworkFailure>(result))
                return answered(LoadFailure {texts.noNetwork, true});
            auto *answer = std::get_if<std::optional<HttpResponse>>(&result);
            if (!answer || !answer->has_value() || !(*answer)->json)
                return answered(LoadFailure {texts.noAnswer});
            if (!(*answer)->json->isObject())
                return answered(LoadFailure {texts.notObject});
            answered(std::move(**answer));
        });
    };
}

} // namespace CatalogueRequests
