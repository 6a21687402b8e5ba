#pragma once
#include <QHash>
#include <QJsonObject>
#include <QString>

// Request counters for tests of the client's caching. Counted per route;
// a path is counted by itself only when it names something that exists (a
// route without captures, or a resource the route found), so that requests
// for odd paths cannot make it grow.
class RequestStats
{
public:
    // `route` is the matched route's pattern (empty: no route matched);
    // `pathExists` says whether the path itself may be counted.
    void count(const QString &path, const QString &route, bool pathExists);
    int value(const QString &path) const { return m_paths.value(path); }
    // Counted paths starting with `prefix` (all when empty).
    QJsonObject pathsJson(const QString &prefix = QString()) const;
    QJsonObject routesJson() const;

private:
    QHash<QString, int> m_paths;
    QHash<QString, int> m_routes;
};
