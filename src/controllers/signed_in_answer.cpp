/*
 * Helpers for a sign-in style answer: carriesToken says whether the answer holds an access token,
 * and store writes its session to local storage one key after another before calling back.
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
    // Each write starts in the previous one's callback, so the order is token, user JSON, email,
    // then id. done runs once the last write completes, whatever each write reported.
    LocalStorage::setString(SessionStore::tokenKey, token, [=](bool) {
        LocalStorage::setString(SessionStore::userDataKey,
                                user ? QString::fromUtf8(user->toJson()) : QStringLiteral("null"), [=](bool) {
            const QVariant userEmail = user && user->email ? QVariant(*user->email) : QVariant();
            LocalStorage::setString(SessionStore::emailKey, userEmail, [=](bool) {
                const QVariant id = user && user->id ? QVariant(QString::number(*user->id)) : QVariant();
                LocalStorage::setString(SessionStore::idKey, id, [=](bool) { done(); });
            });
        });
    });
}

} // namespace SignedInAnswer
