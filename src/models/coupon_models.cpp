/*
 * Reads the coupon record and its "users/auth/pay" envelope key by key and writes both back; the
 * envelope splices the coupon's own JSON in as its data.
 */
#include "coupon_models.h"

CouponData CouponData::fromJson(JsonReader &r)
{
    CouponData c;
    c.id = r.integer("id");
    // "code" is among Mask's secret names, so its value is masked wherever it is logged.
    c.code = r.text("code");
    c.type = r.text("type");
    c.value = r.text("value");
    // is_enabled is read as a boolean, quantity and limit as integers, and the rest as text.
    c.isEnabled = r.boolean("is_enabled");
    c.quantity = r.integer("quantity");
    c.limit = r.integer("limit");
    c.redeemerType = r.text("redeemer_type");
    c.redeemerId = r.text("redeemer_id");
    c.expiresAt = r.text("expires_at");
    c.createdAt = r.text("created_at");
    c.updatedAt = r.text("updated_at");
    return c;
}

QByteArray CouponData::toJson() const
{
    return JsonObjectWriter()
        .add("id", id)
        .add("code", code)
        .add("type", type)
        .add("value", value)
        .add("is_enabled", isEnabled)
        .add("quantity", quantity)
        .add("limit", limit)
        .add("redeemer_type", redeemerType)
        .add("redeemer_id", redeemerId)
        .add("expires_at", expiresAt)
        .add("created_at", createdAt)
        .add("updated_at", updatedAt)
        .finish();
}

CouponResponse CouponResponse::fromJson(JsonReader &r)
{
    CouponResponse m;
    m.success = r.boolean("success");
    m.data = r.object<CouponData>("data");
    m.message = r.text("message");
    return m;
}

QByteArray CouponResponse::toJson() const
{
    JsonObjectWriter w;
    w.add("success", success);
    // An absent coupon leaves no "data" member; success and message go through add either way.
    if (data)
        w.addRaw("data", data->toJson());
    w.add("message", message);
    return w.finish();
}
