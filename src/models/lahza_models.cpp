/*
 * Reads the payment gateway's settings, initialize and verify answers key by key. The settings
 * record and its envelope can also be written, with the data spliced in as its own JSON.
 */
#include "lahza_models.h"

LahzaData LahzaData::fromJson(JsonReader &r)
{
    LahzaData d;
    d.publicKey = r.text("public_key");
    // "secret_key", "public_key" and "reference" are on Mask's secret list, so these values are
    // masked in logs.
    d.secretKey = r.text("secret_key");
    return d;
}

QByteArray LahzaData::toJson() const
{
    return JsonObjectWriter().add("public_key", publicKey).add("secret_key", secretKey).finish();
}

LahzaSettingsResponse LahzaSettingsResponse::fromJson(JsonReader &r)
{
    LahzaSettingsResponse m;
    m.success = r.boolean("success");
    // The envelope reads message before data, the same order as its fields() tuple.
    m.message = r.text("message");
    m.data = r.object<LahzaData>("data");
    return m;
}

QByteArray LahzaSettingsResponse::toJson() const
{
    JsonObjectWriter w;
    w.add("success", success);
    w.add("message", message);
    if (data)
        w.addRaw("data", data->toJson());
    return w.finish();
}

LahzaTransaction LahzaTransaction::fromJson(JsonReader &r)
{
    LahzaTransaction t;
    t.authorizationUrl = r.text("authorization_url");
    t.reference = r.text("reference");
    return t;
}

LahzaInitializeResponse LahzaInitializeResponse::fromJson(JsonReader &r)
{
    LahzaInitializeResponse m;
    m.status = r.boolean("status");
    m.data = r.object<LahzaTransaction>("data");
    return m;
}

LahzaVerifyData LahzaVerifyData::fromJson(JsonReader &r)
{
    LahzaVerifyData d;
    // Only the transaction's status is read here; paid() judges the payment from it and the outer
    // status.
    d.status = r.text("status");
    return d;
}

LahzaVerifyResponse LahzaVerifyResponse::fromJson(JsonReader &r)
{
    LahzaVerifyResponse m;
    m.status = r.boolean("status");
    m.data = r.object<LahzaVerifyData>("data");
    return m;
}
