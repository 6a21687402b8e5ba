/*
 * Declares the account answers as records whose fields() tuples pair each JSON key with a member,
 * optionally with a custom reader. readFields and writeFields walk those tuples for fromJson and
 * toJson. A sign-in answer nests SignData, which holds the token and a User. SignResponse and
 * ProfileResponse wrap their data in the shared Envelope of success, data and message.
 */
#pragma once

#include "records/record_fields.h"

#include <QString>
#include <optional>

// The signed-in user; also kept as JSON text in the session store.
struct User
{
    std::optional<qint64> id;
    std::optional<qint64> active; // 1: the account is active
    std::optional<QString> token;
    std::optional<QString> info;
    std::optional<QString> username;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> mobile;
    std::optional<QString> phone;
    std::optional<QString> city;
    std::optional<QString> addDate;

    // The optional equals 1 only when it is present and holds 1: active 1 gives true, 0 or 2 gives
    // false, and a missing "active" gives false.
    bool isActive() const { return active == 1; }
    static auto fields()
    {
        return std::tuple {field("id", &User::id), field("active", &User::active), field("token", &User::token),
            field("info", &User::info), field("username", &User::username), field("name", &User::name),
            field("email", &User::email), field("mobile", &User::mobile), field("phone", &User::phone),
            field("city", &User::city), field("add_date", &User::addDate)};
    }
    static User fromJson(JsonReader &r) { return readFields<User>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// Token and user of a sign-in, verification or registration answer.
struct SignData
{
    // Mask treats "access_token" as a secret name, so its value is masked in logs.
    std::optional<QString> accessToken;
    std::optional<QString> tokenType;
    std::optional<qint64> expiresIn;
    std::optional<User> user;

    static auto fields()
    {
        return std::tuple {field("access_token", &SignData::accessToken), field("token_type", &SignData::tokenType),
            field("expires_in", &SignData::expiresIn), field("user", &SignData::user)};
    }
    static SignData fromJson(JsonReader &r) { return readFields<SignData>(r); }
};

// The per-field messages of a refused registration; elements are checked
// when one is taken.
struct RegistrationErrors
{
    std::optional<LazyTextList> username;
    std::optional<LazyTextList> mobile;
    std::optional<LazyTextList> email;
    std::optional<LazyTextList> phone;

    static auto fields()
    {
        return std::tuple {field("username", &RegistrationErrors::username),
            field("mobile", &RegistrationErrors::mobile), field("email", &RegistrationErrors::email),
            field("phone", &RegistrationErrors::phone)};
    }
    static RegistrationErrors fromJson(JsonReader &r) { return readFields<RegistrationErrors>(r); }
};

// Extends Envelope<SignData> with the refused-registration view of the same "data".
struct SignResponse : Envelope<SignData>
{
    std::optional<RegistrationErrors> errors; // "data" read once more, as RegistrationErrors

    static auto fields()
    {
        // "data" appears twice in the tuple, so readFields reads that one JSON member both as
        // SignData and as RegistrationErrors. The order is success, data, errors, message.
        return std::tuple {field("success", &SignResponse::success), field("data", &SignResponse::data),
            field("data", &SignResponse::errors), field("message", &SignResponse::message)};
    }
    static SignResponse fromJson(JsonReader &r) { return readFields<SignResponse>(r); }
};

using ProfileResponse = Envelope<User>;
