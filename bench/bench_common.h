#pragma once
// Helpers shared by the benchmark programs: figures of a process read from
// /proc, and the printing of a measure as a ratio to a baseline measured in
// the same run, round by round.
//
// Every figure is printed twice: a line for people, and a line starting with
// "CSV," (and one "SAMPLE," line per round) that scripts/bench.sh collects.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace bench {

struct Summary
{
    double median = 0, min = 0, max = 0;
};

inline Summary summarize(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
    return {median, values.constFirst(), values.constLast()};
}

// A field of /proc/PID/status in kB (VmRSS:, VmHWM:, …); -1 when unknown.
inline qint64 statusKb(qint64 pid, const char *field)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Proportional set size in kB (shared pages divided among their users).
inline qint64 pssKb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The fields of /proc/PID/stat after the command name (field 3 is index 0).
inline QList<QByteArray> statFields(qint64 pid)
{
    QFile file(pid > 0 ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// User plus system CPU time in clock ticks.
inline qint64 cpuTicks(qint64 pid = 0)
{
    const QList<QByteArray> f = statFields(pid);
    return f.size() > 12 ? f.at(11).toLongLong() + f.at(12).toLongLong() : -1;
}

// The process and all its descendants.
inline QList<qint64> processTree(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok)
            children.insert(statFields(pid).value(1).toLongLong(), pid);
    }
    QList<qint64> out {root};
    for (qsizetype i = 0; i < out.size(); ++i)
        out.append(children.values(out.at(i)));
    return out;
}

inline QByteArray commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ') : QByteArray();
}

// Chromium renderer processes below root.
inline int rendererCount(qint64 root)
{
    int n = 0;
    for (qint64 pid : processTree(root)) {
        if (pid != root && commandLine(pid).contains("--type=renderer"))
            ++n;
    }
    return n;
}

struct TreeMemory
{
    qint64 rssKb = 0, pssKb = 0;
    int processes = 0;
};
inline TreeMemory treeMemory(qint64 root)
{
    TreeMemory m;
    for (qint64 pid : processTree(root)) {
        m.rssKb += std::max<qint64>(0, statusKb(pid, "VmRSS:"));
        m.pssKb += std::max<qint64>(0, pssKb(pid));
        ++m.processes;
    }
    return m;
}

// A CSV text field: quoted, inner quotes doubled.
inline QByteArray csv(const char *text)
{
    return '"' + QByteArray(text).replace('"', "\"\"") + '"';
}

// Prints a measure of the client against its baseline, as the median and
// min–max of the round-by-round ratios (client[i] / baseline[i]).
inline void printRatio(const char *benchName, const char *measure, const char *baseline, const char *method,
    const char *unit, const QList<double> &client, const QList<double> &base)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < std::min(client.size(), base.size()); ++i) {
        if (base.at(i) > 0)
            ratios.append(client.at(i) / base.at(i));
    }
    const Summary r = summarize(ratios), c = summarize(client), b = summarize(base);
    std::printf("%-44s %.2fx (%.2f-%.2f) of %s; client %.1f %s, baseline %.1f %s, %lld rounds [%s]\n", measure,
        r.median, r.min, r.max, baseline, c.median, unit, b.median, unit, qsizetype(ratios.size()), method);
    std::printf("CSV,%s,%s,%s,%s,%.3f,%.3f,%.3f,%.2f,%.2f,%s,%lld\n", benchName, csv(measure).constData(),
        csv(baseline).constData(), csv(method).constData(), r.median, r.min, r.max, c.median, b.median, unit,
        qsizetype(ratios.size()));
    for (double v : client)
        std::printf("SAMPLE,%s,%s,client,%.3f\n", benchName, csv(measure).constData(), v);
    for (double v : base)
        std::printf("SAMPLE,%s,%s,baseline,%.3f\n", benchName, csv(measure).constData(), v);
    std::fflush(stdout);
}

// A figure with no baseline (a count, a growth, bytes per byte): median and min–max.
inline void printFigure(const char *benchName, const char *measure, const char *goal, const char *method,
    const char *unit, const QList<double> &values)
{
    const Summary s = summarize(values);
    std::printf("%-44s %.2f %s (%.2f-%.2f), goal %s, %lld rounds [%s]\n", measure, s.median, unit, s.min, s.max, goal,
        qsizetype(values.size()), method);
    std::printf("CSV,%s,%s,%s,%s,%.3f,%.3f,%.3f,%.2f,,%s,%lld\n", benchName, csv(measure).constData(),
        csv(goal).constData(), csv(method).constData(), s.median, s.min, s.max, s.median, unit,
        qsizetype(values.size()));
    std::fflush(stdout);
}

} // namespace bench
