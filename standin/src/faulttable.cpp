/*
 * Keeps at most kMaxPaths injected faults keyed by exact request path: set adds or replaces one,
 * take spends one use of a matching fault and erases it when none are left, and toJson lists what
 * remains.
 */
#include "faulttable.h"

bool FaultTable::set(const QString &path, const Fault &fault)
{
    if (m_faults.size() >= kMaxPaths && !m_faults.contains(path))
        return false;
    m_faults.insert(path, fault);
    return true;
}

bool FaultTable::take(const QString &path, const QByteArray &body, Fault &out)
{
    auto it = m_faults.find(path);
    if (it == m_faults.end() || it->remaining <= 0)
        return false;
    // With a bodyContains filter, a request whose body lacks the text passes through normally and
    // spends no use.
    if (!it->bodyContains.isEmpty() && !body.contains(it->bodyContains))
        return false;
    out = *it;
    // out keeps the count from before the decrement; for example, remaining 1 is copied as 1, then
    // the entry is erased.
    if (--it->remaining <= 0)
        m_faults.erase(it);
    return true;
}

QJsonObject FaultTable::toJson() const
{
    QJsonObject o;
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
        o.insert(it.key(),
            QJsonObject {{"count", it->remaining}, {"status", it->status}, {"delay", it->delayMs}, {"close", it->close},
                {"process", it->process}, {"body_contains", QString::fromUtf8(it->bodyContains)}});
    }
    return o;
}
