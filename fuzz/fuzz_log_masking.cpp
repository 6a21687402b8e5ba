// The log masking on any bytes: no crash, and it fails closed. Any secret
// member of a JSON object, at whatever depth, never reaches the output as it came.
#include "logging/body_mask.h"
#include "logging/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace {

// Texts of at least 6 characters held by secret members, at any depth.
void secretsOf(const QJsonValue &value, bool underSecret, QList<QByteArray> &out)
{
    if (value.isString()) {
        if (underSecret && value.toString().size() >= 6)
            out.append(value.toString().toUtf8());
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            secretsOf(it.value(), underSecret || Mask::isSecretName(it.key()), out);
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            secretsOf(item, underSecret, out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray masked = Mask::body(bytes);
    // Only plain texts are checked: a value written with escapes in the body
    // does not appear as its decoded form to begin with.
    if (bytes.contains('\\'))
        return 0;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isNull())
        return 0;
    QList<QByteArray> secrets;
    secretsOf(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), false, secrets);
    for (const QByteArray &secret : secrets) {
        // The masked text still holds it only when it also stands outside a secret member.
        if (masked.contains(secret) && masked.count(secret) >= bytes.count(secret))
            std::abort();
    }
    return 0;
}
