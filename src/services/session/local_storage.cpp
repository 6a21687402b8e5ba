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
