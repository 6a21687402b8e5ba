#include "requeststats.h"

void RequestStats::count(const QString &path, const QString &route, bool pathExists)
{
    ++m_routes[route.isEmpty() ? QStringLiteral("(no route)") : route];
    if (pathExists)
        ++m_paths[path];
}

QJsonObject RequestStats::pathsJson(const QString &prefix) const
{
    QJsonObject o;
    for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it) {
        if (it.key().startsWith(prefix))
            o.insert(it.key(), it.value());
    }
    return o;
}

QJsonObject RequestStats::routesJson() const
{
    QJsonObject o;
    for (auto it = m_routes.cbegin(); it != m_routes.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
