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
