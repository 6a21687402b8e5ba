#pragma once

#include "utils/json_reader.h"

#include <QString>
#include <optional>

// The coupon or order that the service recorded for a subscription.
struct CouponData
{
    std::optional<qint64> id; // a TeleLink payment's order number
    std::optional<QString> code;
    std::optional<QString> type;
    std::optional<QString> value;
    std::optional<bool> isEnabled;
    std::optional<qint64> quantity;
    std::optional<qint64> limit;
    std::optional<QString> redeemerType;
    std::optional<QString> redeemerId;
    std::optional<QString> expiresAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static CouponData fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The answer of "users/auth/pay".
struct CouponResponse
{
    std::optional<bool> success;
    std::optional<CouponData> data;
    std::optional<QString> message;

    static CouponResponse fromJson(JsonReader &r);
    QByteArray toJson() const;
};
