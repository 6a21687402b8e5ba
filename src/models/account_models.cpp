/*
 * Builds the account records from a JsonReader member by member, and writes User back with
 * JsonObjectWriter, using the same JSON keys as the fields() lists in the header.
 */
#include "account_models.h"

User User::fromJson(JsonReader &r)
{
    User u;
    u.id = r.integer("id");
    u.active = r.integer("active");
    u.token = r.text("token");
    u.info = r.text("info");
    u.username = r.text("username");
    u.name = r.text("name");
    u.email = r.text("email");
    u.mobile = r.text("mobile");
    u.phone = r.text("phone");
    u.city = r.text("city");
    u.addDate = r.text("add_date");
    return u;
}

QByteArray User::toJson() const
{
    // Keys are written in the same order they are read, so the written text lists the members in
    // fromJson's order.
    return JsonObjectWriter()
        .add("id", id)
        .add("active", active)
        .add("token", token)
        .add("info", info)
        .add("username", username)
        .add("name", name)
        .add("email", email)
        .add("mobile", mobile)
        .add("phone", phone)
        .add("city", city)
        .add("add_date", addDate)
        .finish();
}

SignData SignData::fromJson(JsonReader &r)
{
    SignData d;
    d.accessToken = r.text("access_token");
    d.tokenType = r.text("token_type");
    d.expiresIn = r.integer("expires_in");
    // The nested "user" object is read as a User record through the reader's object helper.
    d.user = r.object<User>("user");
    return d;
}

RegistrationErrors RegistrationErrors::fromJson(JsonReader &r)
{
    RegistrationErrors e;
    e.username = r.lazyTexts("username");
    e.mobile = r.lazyTexts("mobile");
    e.email = r.lazyTexts("email");
    e.phone = r.lazyTexts("phone");
    return e;
}

SignResponse SignResponse::fromJson(JsonReader &r)
{
    SignResponse m;
    m.success = r.boolean("success");
    // "data" is read twice: once as SignData for a sign-in and once as RegistrationErrors for a
    // refused registration, so either shape the service sends lands in one of the two members.
    m.data = r.object<SignData>("data");
    m.errors = r.object<RegistrationErrors>("data");
    m.message = r.text("message");
    return m;
}

ProfileResponse ProfileResponse::fromJson(JsonReader &r)
{
    ProfileResponse m;
    m.success = r.boolean("success");
    // Here the data is the User itself, not wrapped in SignData.
    m.data = r.object<User>("data");
    m.message = r.text("message");
    return m;
}
