// Start-up of the client as a user feels it, against a bare Qt Quick window of
// the same Qt (one Arabic text), with and without QtWebEngine initialised.
// Each round starts the three programs one after another, in a rotating order,
// each with data, config and runtime folders of its own; the cache folder
// (Mesa's compiled shaders, fontconfig) is shared and warmed by one uncounted
// round, as a user's is after the first start:
//  - exec → first frame: the scene graph's own render-loop log
//    (qt.scenegraph.time.renderloop) stamped with the boot clock, against the
//    time this program started the process;
//  - RSS on the first screen (the client's sign-in screen) a fixed time after exec.
// Then the client and the bare window with WebEngine run side by side for an
// idle period: CPU ticks and frames drawn while nothing happens.
//
//   bench_startup [--rounds N] [--settle-ms MS] [--idle-s S] [--frame K]
// --frame K takes the K-th rendered frame as the first (default: 1 offscreen,
// 2 on xcb, whose first frame is an empty one).

#include "bench_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

// The monotonic clock that %{time boot} also reads, in ms.
qint64 nowMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

struct Candidate
{
    const char *name;
    QString program;
    QStringList arguments;
};

// One started program and what its log has said so far.
class Run
{
public:
    Run(const Candidate &candidate, const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        const QString root = m_dir.path();
        for (const char *sub : {"data", "config", "share", "runtime"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        env.insert(QStringLiteral("RUVO_DATA_DIR"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("RUVO_SECRET_STORE"), QStringLiteral("file"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{category} %{message}"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_startedMs = nowMs();
        m_process.start(candidate.program, candidate.arguments);
        m_process.waitForStarted(10000);
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Chromium's helpers leave with their parent on SIGTERM.
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    qint64 startedMs() const { return m_startedMs; }
    // Reads what the program has logged; boot-clock times of rendered frames.
    void poll()
    {
        m_process.waitForReadyRead(20);
        m_buffer += m_process.readAll();
        static const QRegularExpression frame(
            QStringLiteral("^\\s*(\\d+)\\.(\\d{3}) qt\\.scenegraph\\.time\\.renderloop .*[Ff]rame rendered"));
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            const auto match = frame.match(line);
            if (match.hasMatch())
                frames.append(match.captured(1).toLongLong() * 1000 + match.captured(2).toLongLong());
        }
    }
    // Polls until the given time after exec.
    void runUntil(qint64 msAfterStart)
    {
        while (nowMs() < m_startedMs + msAfterStart && m_process.state() == QProcess::Running)
            poll();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    QList<qint64> frames;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_buffer;
    qint64 m_startedMs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 9, frameIndex = 0, idleS = 30;
    qint64 settleMs = 6000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--settle-ms"))
            settleMs = std::max(1000, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--idle-s"))
            idleS = std::max(0, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--frame"))
            frameIndex = std::max(1, args.at(i + 1).toInt());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir cache;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString platform = env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (frameIndex == 0)
        frameIndex = platform.startsWith(QLatin1String("offscreen")) ? 1 : 2;

    const Candidate client {"client", QStringLiteral(RUVO_CLIENT_BIN), {}};
    const Candidate bareWeb {"bare+webengine", QStringLiteral(BASELINE_BIN), {QStringLiteral("--webengine")}};
    const Candidate bare {"bare", QStringLiteral(BASELINE_BIN), {}};
    const Candidate *candidates[] = {&client, &bareWeb, &bare};

    std::printf("platform %s, %d rounds, frame #%d counted as the first, RSS %lld ms after exec\n",
        qPrintable(platform), rounds, frameIndex, settleMs);
    QList<double> frameMs[3], rssMb[3];
    for (const Candidate *c : candidates) { // warms the shared caches; not counted
        Run run(*c, env);
        run.runUntil(2000);
    }
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int c = (round + k) % 3; // a rotating order
            Run run(*candidates[c], env);
            run.runUntil(settleMs);
            const qint64 rss = run.running() ? bench::statusKb(run.pid(), "VmRSS:") : -1;
            if (run.frames.size() < frameIndex || rss < 0) {
                std::printf(
                    "round %d: %s did not draw %d frames or ended early\n", round + 1, candidates[c]->name, frameIndex);
                return 1;
            }
            frameMs[c].append(double(run.frames.at(frameIndex - 1) - run.startedMs()));
            rssMb[c].append(rss / 1024.0);
        }
        std::printf(
            "round %d: first frame %.0f / %.0f / %.0f ms, RSS %.1f / %.1f / %.1f MB (client / bare+webengine / bare)\n",
            round + 1, frameMs[0].last(), frameMs[1].last(), frameMs[2].last(), rssMb[0].last(), rssMb[1].last(),
            rssMb[2].last());
        std::fflush(stdout);
    }
    const QByteArray method
        = "exec to frame #" + QByteArray::number(frameIndex) + " in the render-loop log, " + platform.toUtf8();
    bench::printRatio("startup", "exec to first frame", "bare Quick window + WebEngine initialised", method, "ms",
        frameMs[0], frameMs[1]);
    bench::printRatio(
        "startup", "exec to first frame (vs bare)", "bare Quick window", method, "ms", frameMs[0], frameMs[2]);
    bench::printRatio(
        "startup", "WebEngine initialisation, first frame", "bare Quick window", method, "ms", frameMs[1], frameMs[2]);
    const QByteArray rssMethod
        = "VmRSS " + QByteArray::number(settleMs) + " ms after exec (sign-in screen), " + platform.toUtf8();
    bench::printRatio("startup", "RSS on the sign-in screen", "bare Quick window + WebEngine initialised", rssMethod,
        "MB", rssMb[0], rssMb[1]);
    bench::printRatio(
        "startup", "RSS on the sign-in screen (vs bare)", "bare Quick window", rssMethod, "MB", rssMb[0], rssMb[2]);
    bench::printRatio(
        "startup", "WebEngine initialisation, RSS", "bare Quick window", rssMethod, "MB", rssMb[1], rssMb[2]);

    if (idleS > 0) {
        // Side by side over the same seconds: the client on its sign-in screen
        // and the bare window with WebEngine.
        Run idleClient(client, env), idleBare(bareWeb, env);
        idleClient.runUntil(settleMs);
        idleBare.runUntil(settleMs);
        const qint64 ticks0[2] = {bench::cpuTicks(idleClient.pid()), bench::cpuTicks(idleBare.pid())};
        const qsizetype frames0[2] = {idleClient.frames.size(), idleBare.frames.size()};
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idleS * 1000) {
            idleClient.poll();
            idleBare.poll();
        }
        const double ticks[2] = {
            double(bench::cpuTicks(idleClient.pid()) - ticks0[0]), double(bench::cpuTicks(idleBare.pid()) - ticks0[1])};
        const QByteArray idleMethod = "utime+stime of the process over " + QByteArray::number(idleS) + " s, after "
            + QByteArray::number(settleMs) + " ms, side by side";
        bench::printFigure("idle", "CPU ticks idle on the sign-in screen", "0", idleMethod, "ticks", {ticks[0]});
        bench::printFigure("idle", "frames drawn idle on the sign-in screen", "0", "render-loop log", "frames",
            {double(idleClient.frames.size() - frames0[0])});
        bench::printFigure("idle", "CPU ticks idle, bare window + WebEngine", "-", idleMethod, "ticks", {ticks[1]});
    }
    return 0;
}
