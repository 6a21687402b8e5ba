// Every answer reader on the same bytes: none may crash, leak or hit undefined
// behaviour, and a reading either yields its record or says why it failed.
#include "models/about_models.h"
#include "models/account_models.h"
#include "models/catalogue_models.h"
#include "models/coupon_models.h"
#include "models/lahza_models.h"
#include "models/plan_models.h"

#include <cstdlib>

namespace {

template<class T> void readAs(const JsonDocument &document)
{
    const ReadResult<T> result = readRecord<T>(document);
    if (const auto *error = std::get_if<ReadError>(&result); error && error->message.isEmpty())
        std::abort(); // a failure always carries its reason
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto document = JsonDocument::parse(bytes);
    if (!document)
        return 0;
    readAs<AboutResponse>(*document);
    readAs<SignResponse>(*document);
    readAs<ProfileResponse>(*document);
    readAs<ClassListData>(*document);
    readAs<UserClassData>(*document);
    readAs<CouponResponse>(*document);
    readAs<PlansResponse>(*document);
    readAs<LahzaSettingsResponse>(*document);
    readAs<LahzaInitializeResponse>(*document);
    readAs<LahzaVerifyResponse>(*document);
    return 0;
}
