#pragma once

#include "models/account_models.h"

#include <functional>

// Keeps the session an answer opens: its token (the empty text when it carried
// none), its user, and the user's e-mail and id, each write after the one
// before; then runs done.
namespace SignedInAnswer {

void store(const SignResponse &response, std::function<void()> done);

// True when the answer carries an access token of its own.
bool carriesToken(const SignResponse &response);

} // namespace SignedInAnswer
