#pragma once

#include "records/record_fields.h"

#include <QString>
#include <optional>

// The payment gateway's key pair. Held in memory only: never stored or logged.
struct LahzaData
{
    std::optional<QString> publicKey;
    std::optional<QString> secretKey;

    static auto fields()
    {
        return std::tuple {field("public_key", &LahzaData::publicKey), field("secret_key", &LahzaData::secretKey)};
    }
    static LahzaData fromJson(JsonReader &r) { return readFields<LahzaData>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The answer of "admins/settings".
struct LahzaSettingsResponse : Envelope<LahzaData>
{
    // The envelope, its message read before its data.
    static auto fields()
    {
        return std::tuple {field("success", &LahzaSettingsResponse::success),
            field("message", &LahzaSettingsResponse::message), field("data", &LahzaSettingsResponse::data)};
    }
    static LahzaSettingsResponse fromJson(JsonReader &r) { return readFields<LahzaSettingsResponse>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The "data" of the gateway's answer to "/transaction/initialize".
struct LahzaTransaction
{
    std::optional<QString> authorizationUrl;
    std::optional<QString> reference;

    static auto fields()
    {
        return std::tuple {field("authorization_url", &LahzaTransaction::authorizationUrl),
            field("reference", &LahzaTransaction::reference)};
    }
    static LahzaTransaction fromJson(JsonReader &r) { return readFields<LahzaTransaction>(r); }
};

// The gateway's answer to "/transaction/initialize".
struct LahzaInitializeResponse
{
    std::optional<bool> status;
    std::optional<LahzaTransaction> data;

    static auto fields()
    {
        return std::tuple {
            field("status", &LahzaInitializeResponse::status), field("data", &LahzaInitializeResponse::data)};
    }
    static LahzaInitializeResponse fromJson(JsonReader &r) { return readFields<LahzaInitializeResponse>(r); }
};

// What the client reads of the gateway's answer to "/transaction/verify/<reference>":
// its "status" and the transaction's own "data.status". Other members are kept only
// in the written-out copy sent to the service.
struct LahzaVerifyData
{
    std::optional<QString> status;
    static auto fields() { return std::tuple {field("status", &LahzaVerifyData::status)}; }
    static LahzaVerifyData fromJson(JsonReader &r) { return readFields<LahzaVerifyData>(r); }
};
struct LahzaVerifyResponse
{
    std::optional<bool> status;
    std::optional<LahzaVerifyData> data;

    static auto fields()
    {
        return std::tuple {field("status", &LahzaVerifyResponse::status), field("data", &LahzaVerifyResponse::data)};
    }
    static LahzaVerifyResponse fromJson(JsonReader &r) { return readFields<LahzaVerifyResponse>(r); }
    bool paid() const { return status == true && data && data->status == QStringLiteral("success"); }
};
