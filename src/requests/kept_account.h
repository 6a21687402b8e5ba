#pragma once

#include "models/account_models.h"

#include <optional>

// The signed-in account as the last answer that carried it said, kept where a
// start without the service looks for it: the offline copy's profile answer,
// and the session's own user record.
namespace KeptAccount {

// An answer carried the account (sign-in, code, registration): kept as the
// profile the copy holds, so that a start without the service knows it.
void keep(User user);
// The service has recorded a subscription: the kept account is active now.
void noteActive();
// The kept account: the copy's profile, else the session's user record.
std::optional<User> read();

} // namespace KeptAccount
