/*
 * Declares the coupon record that the pay answer carries, with a fields() tuple pairing each JSON
 * key to a member for readFields and writeFields. CouponResponse is the shared Envelope around it.
 */
#pragma once

#include "records/record_fields.h"

#include <QString>
#include <optional>

// The coupon or order that the service recorded for a subscription.
struct CouponData
{
    std::optional<qint64> id; // a TeleLink payment's order number
    std::optional<QString> code;
    std::optional<QString> type;
    // value, redeemerId and the three dates are kept as the text the answer gives.
    std::optional<QString> value;
    std::optional<bool> isEnabled;
    std::optional<qint64> quantity;
    std::optional<qint64> limit;
    std::optional<QString> redeemerType;
    std::optional<QString> redeemerId;
    std::optional<QString> expiresAt;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Each key appears once and maps to the member of the same name in camel case.
    static auto fields()
    {
        return std::tuple {field("id", &CouponData::id), field("code", &CouponData::code),
            field("type", &CouponData::type), field("value", &CouponData::value),
            field("is_enabled", &CouponData::isEnabled), field("quantity", &CouponData::quantity),
            field("limit", &CouponData::limit), field("redeemer_type", &CouponData::redeemerType),
            field("redeemer_id", &CouponData::redeemerId), field("expires_at", &CouponData::expiresAt),
            field("created_at", &CouponData::createdAt), field("updated_at", &CouponData::updatedAt)};
    }
    static CouponData fromJson(JsonReader &r) { return readFields<CouponData>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The answer of "users/auth/pay".
using CouponResponse = Envelope<CouponData>;
