/*
 * Holds the one process-wide session store pointer that the LocalStorage helpers use. store()
 * asserts the pointer is set, while currentAccount returns empty without it.
 */
#include "local_storage.h"

namespace {
SessionStore *g_store = nullptr;
}

void LocalStorage::setStore(SessionStore *store)
{
    g_store = store;
}

SessionStore *LocalStorage::store()
{
    Q_ASSERT_X(g_store, "LocalStorage", "the session store is not open");
    return g_store;
}

QString LocalStorage::currentAccount()
{
    if (!g_store || !g_store->getBool(SessionStore::isLoginKey))
        return {};
    const QString id = g_store->getString(SessionStore::idKey).value_or(QString());
    // Example: signed in with an empty id returns the stored e-mail address; no store, or signed
    // out, returns empty.
    return id.isEmpty() ? g_store->getString(SessionStore::emailKey).value_or(QString()) : id;
}
