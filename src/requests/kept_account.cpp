/*
 * Keeps the signed-in account in two stores: the offline copy's "profile" answer, wrapped in a
 * success envelope, and the session's user record in LocalStorage. read prefers the copy and falls
 * back to the session. noteActive marks whichever store holds an inactive user as active.
 */
#include "kept_account.h"

#include "services/session/local_storage.h"
#include "services/session/offline_copy.h"

namespace {

const QString kProfile = QStringLiteral("profile");

std::optional<User> keptProfile()
{
    OfflineCopy *copy = OfflineCopy::instance();
    const auto kept = copy ? copy->answer(kProfile) : std::nullopt;
    if (!kept)
        return std::nullopt;
    const ReadResult<ProfileResponse> read = kept->response().read<ProfileResponse>();
    const auto *profile = std::get_if<ProfileResponse>(&read);
    // A success other than exactly true gives nothing; an accepted answer may still have empty
    // data.
    if (!profile || profile->success != true)
        return std::nullopt;
    return profile->data;
}

std::optional<User> sessionUser()
{
    const std::optional<QString> text = LocalStorage::getString(SessionStore::userDataKey);
    if (!text)
        return std::nullopt;
    // The session stores "null" when an answer had no user; that parses but is no object, so
    // readRecord fails and nothing is returned.
    ReadResult<User> read = readRecord<User>(text->toUtf8());
    if (auto *user = std::get_if<User>(&read))
        return std::move(*user);
    return std::nullopt;
}

} // namespace

void KeptAccount::keep(User user)
{
    OfflineCopy *copy = OfflineCopy::instance();
    // Nothing is kept without an offline copy or while the login flag is unset.
    if (!copy || !LocalStorage::getBool(SessionStore::isLoginKey))
        return;
    user.token.reset(); // the session keeps the token; the copy has no use for it
    // The envelope is built by hand, e.g. {"success":true,"data":{…}}, in the shape keptProfile
    // reads back as ProfileResponse.
    copy->keepAnswer(kProfile, "{\"success\":true,\"data\":" + user.toJson() + '}');
}

void KeptAccount::noteActive()
{
    if (!LocalStorage::getBool(SessionStore::isLoginKey))
        return;
    // Each store is rewritten only when it holds a user who is not yet active.
    if (std::optional<User> user = keptProfile(); user && !user->isActive()) {
        user->active = 1;
        keep(*user);
    }
    if (std::optional<User> user = sessionUser(); user && !user->isActive()) {
        user->active = 1;
        LocalStorage::setValue(SessionStore::userDataKey, QString::fromUtf8(user->toJson()));
    }
}

std::optional<User> KeptAccount::read()
{
    if (std::optional<User> user = keptProfile())
        return user;
    return sessionUser();
}
