#pragma once

#include "session_store.h"

// The facade every part of the client uses to reach the one session store.
namespace LocalStorage {

void setStore(SessionStore *store);
SessionStore *store();

inline std::optional<QString> getString(const QString &key)
{
    return store()->getString(key);
}
inline bool getBool(const QString &key)
{
    return store()->getBool(key);
}
inline void setValue(const QString &key, const QVariant &value, SessionStore::Done done = {})
{
    store()->setValue(key, value, std::move(done));
}
inline void setValues(const SessionStore::Values &values, SessionStore::Done done = {})
{
    store()->setValues(values, std::move(done));
}
inline void signOut(SessionStore::Done done = {})
{
    store()->signOut(std::move(done));
}
inline bool isLoggedIn()
{
    return store()->isLoggedIn();
}

} // namespace LocalStorage

namespace LocalStorage {
// The signed-in account (its id, else its e-mail address); empty when signed out.
QString currentAccount();
} // namespace LocalStorage
