#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

// Injected faults: the next `remaining` requests on `path` answer with
// `status`/`body`, after `delayMs`, or have their connection dropped.
struct Fault
{
    int remaining = 0;
    int status = 0; // 0: answer normally (useful with a delay)
    QByteArray body;
    int delayMs = 0;
    bool close = false;
    bool process = false; // with close: the route runs first, then its answer is dropped
    QByteArray bodyContains; // when set, only requests whose body holds it (a legacy form's Action)
};

class FaultTable
{
public:
    static constexpr int kMaxPaths = 1000;

    // False when the table already holds kMaxPaths other paths.
    bool set(const QString &path, const Fault &fault);
    void clear() { m_faults.clear(); }
    bool take(const QString &path, const QByteArray &body, Fault &out); // consumes one use
    QJsonObject toJson() const;

private:
    QHash<QString, Fault> m_faults;
};
