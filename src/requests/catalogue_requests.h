#pragma once

#include "core/controller.h"
#include "services/actionapi/action_api.h"

#include <QString>

// Legacy actions as loads: their fields, and how an answer that could not be
// used is told to the user.
namespace CatalogueRequests {

// The action's fields: "Action", then fields, then "auth" (the shared key).
inline FormFields actionFields(const QString &action, const FormFields &fields = {})
{
    return ActionApi::actionFields(action, fields, ActionApi::AuthField::Last);
}

inline const QString kNoNetwork = QStringLiteral("تعذر الاتصال بالخادم. تحقق من اتصالك بالإنترنت ثم أعد المحاولة.");
inline const QString kNoAnswer = QStringLiteral("تعذر تحميل البيانات من الخادم. أعد المحاولة بعد قليل.");

// The texts for an action that brought no usable answer.
struct FailureTexts
{
    QString noNetwork = kNoNetwork; // the server could not be reached
    QString noAnswer = kNoAnswer; // another status, no body, or a body that is no JSON
    QString notObject = kNoAnswer; // JSON, but not an object
};

// Posts one action (fields complete); answers the decoded 200 answer, a JSON
// object, or the text for what came instead.
LoadRequest<HttpResponse> post(const FormFields &fields, const FailureTexts &texts = {});

} // namespace CatalogueRequests
