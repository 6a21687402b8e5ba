/*
 * Stores the session an answer opened in one LocalStorage write, and tells whether the answer
 * carried a token.
 */
#include "signed_in_answer.h"

#include "services/session/local_storage.h"

namespace SignedInAnswer {

bool carriesToken(const SignResponse &response)
{
    return response.data && response.data->accessToken.has_value();
}

void store(const SignResponse &response, std::function<void()> done)
{
    const std::optional<User> user = response.data ? response.data->user : std::nullopt;
    const QString token = response.data ? response.data->accessToken.value_or(QString()) : QString();
    const QVariant email = user && user->email ? QVariant(*user->email) : QVariant();
    // The id is kept as decimal text (42 gives "42"); a missing user leaves e-mail and id as null
    // values.
    const QVariant id = user && user->id ? QVariant(QString::number(*user->id)) : QVariant();
    LocalStorage::setValues(
        {{SessionStore::tokenKey, token},
            {SessionStore::userDataKey, user ? QString::fromUtf8(user->toJson()) : QStringLiteral("null")},
            {SessionStore::emailKey, email}, {SessionStore::idKey, id}},
        [done = std::move(done)](bool) { done(); });
}

} // namespace SignedInAnswer
