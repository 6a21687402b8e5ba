#pragma once

#include "utils/json_reader.h"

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

    bool isActive() const { return active == 1; }
    static User fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// Token and user of a sign-in, verification or registration answer.
struct SignData
{
    std::optional<QString> accessToken;
    std::optional<QString> tokenType;
    std::optional<qint64> expiresIn;
    std::optional<User> user;

    static SignData fromJson(JsonReader &r);
};

// The per-field messages of a refused registration; elements are checked
// when one is taken.
struct RegistrationErrors
{
    std::optional<LazyTextList> username;
    std::optional<LazyTextList> mobile;
    std::optional<LazyTextList> email;
    std::optional<LazyTextList> phone;

    static RegistrationErrors fromJson(JsonReader &r);
};

struct SignResponse
{
    std::optional<bool> success;
    std::optional<SignData> data; // "data" read once as SignData...
    std::optional<RegistrationErrors> errors; // ...and once as RegistrationErrors
    std::optional<QString> message;

    static SignResponse fromJson(JsonReader &r);
};

struct ProfileResponse
{
    std::optional<bool> success;
    std::optional<User> data;
    std::optional<QString> message;

    static ProfileResponse fromJson(JsonReader &r);
};
