#pragma once

#include "utils/json_reader.h"

#include <QString>
#include <optional>

// The payment gateway's key pair. Held in memory only: never stored or logged.
struct LahzaData
{
    std::optional<QString> publicKey;
    std::optional<QString> secretKey;

    static LahzaData fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The answer of "admins/settings".
struct LahzaSettingsResponse
{
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<LahzaData> data;

    static LahzaSettingsResponse fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The "data" of the gateway's answer to "/transaction/initialize".
struct LahzaTransaction
{
    std::optional<QString> authorizationUrl;
    std::optional<QString> reference;

    static LahzaTransaction fromJson(JsonReader &r);
};

// The gateway's answer to "/transaction/initialize".
struct LahzaInitializeResponse
{
    std::optional<bool> status;
    std::optional<LahzaTransaction> data;

    static LahzaInitializeResponse fromJson(JsonReader &r);
};

// What the client reads of the gateway's answer to "/transaction/verify/<reference>":
// its "status" and the transaction's own "data.status". Other members are kept only
// in the written-out copy sent to the service.
struct LahzaVerifyData
{
    std::optional<QString> status;
    static LahzaVerifyData fromJson(JsonReader &r);
};
struct LahzaVerifyResponse
{
    std::optional<bool> status;
    std::optional<LahzaVerifyData> data;

    static LahzaVerifyResponse fromJson(JsonReader &r);
    bool paid() const { return status == true && data && data->status == QStringLiteral("success"); }
};
