#pragma once

#include "services/online_database/laravel_impl.h"

#include <QString>

// Shared by the catalogue controllers: how a legacy answer that could not be
// used is told to the user, and the fields of an action with "auth" last.
namespace CatalogueRequests {

// The action's fields: "Action", then fields, then "auth" (the shared key).
FormFields actionFields(const QString &action, const FormFields &fields = {});

// The decoded object of a 200 answer, or nullptr with *failure set to the text
// shown to the user (no network, another status, a body that is no JSON object).
const HttpResponse *answerObject(const LegacyResult &result, QString *failure);

inline const QString kNoNetwork = QStringLiteral("تعذر الاتصال بالخادم. تحقق من اتصالك بالإنترنت ثم أعد المحاولة.");
inline const QString kNoAnswer = QStringLiteral("تعذر تحميل البيانات من الخادم. أعد المحاولة بعد قليل.");

} // namespace CatalogueRequests
