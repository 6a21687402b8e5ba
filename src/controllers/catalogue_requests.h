#pragma once

#include "services/actionapi/action_api.h"

#include <QString>

// Shared by the catalogue controllers: their actions' fields, and how a legacy
// answer that could not be used is told to the user.
namespace CatalogueRequests {

// The action's fields: "Action", then fields, then "auth" (the shared key).
inline FormFields actionFields(const QString &action, const FormFields &fields = {})
{
    return ActionApi::actionFields(action, fields, ActionApi::AuthField::Last);
}

// The decoded object of a 200 answer, or nullptr with *failure set to the text
// shown to the user (no network, another status, a body that is no JSON object).
const HttpResponse *answerObject(const ActionResult &result, QString *failure);

inline const QString kNoNetwork = QStringLiteral("تعذر الاتصال بالخادم. تحقق من اتصالك بالإنترنت ثم أعد المحاولة.");
inline const QString kNoAnswer = QStringLiteral("تعذر تحميل البيانات من الخادم. أعد المحاولة بعد قليل.");

} // namespace CatalogueRequests
