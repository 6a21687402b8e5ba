#include "standinchild.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

StandinChild::StandinChild(QString program, QString dataDir)
    : m_program(std::move(program))
    , m_dataDir(std::move(dataDir))
{ }

StandinChild::~StandinChild()
{
    kill();
}

bool StandinChild::start(QString *error, int timeoutMs)
{
    // Without this the draining slot would swallow the "# ready" output that the loop below waits
    // for.
    QObject::disconnect(m_draining); // this start reads the output itself
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = m_extraEnv.cbegin(); it != m_extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        m_program, QStringList {"--port", "0", "--gateway-port", "0", "--data", m_dataDir, "--quiet"} + m_extraArgs);
    if (!m_process.waitForStarted(timeoutMs)) {
        *error = QStringLiteral("ruvo-standin did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray printed;
    QElapsedTimer clock;
    clock.start();
    while (!printed.contains("# ready\n")) {
        // A timeout or an early exit both end the start; kill then makes sure no half-started
        // process stays.
        if (clock.elapsed() > timeoutMs || m_process.state() != QProcess::Running) {
            *error = QStringLiteral("no \"# ready\" from ruvo-standin: ") + QString::fromUtf8(printed);
            kill();
            return false;
        }
        m_process.waitForReadyRead(100);
        printed += m_process.readAllStandardOutput();
    }
    m_settings.clear();
    for (const QByteArray &line : printed.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (line.startsWith("RUVO_") && eq > 0)
            m_settings.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).remove('\''));
    }
    // The first colon followed by digits is the port, since the colon after the scheme is followed
    // by slashes.
    static const QRegularExpression portRe(QStringLiteral(":(\\d+)"));
    m_port = quint16(portRe.match(setting("RUVO_API_BASE_URL")).captured(1).toUInt());
    m_gatewayPort = quint16(portRe.match(setting("RUVO_GATEWAY_BASE")).captured(1).toUInt());
    // Keep reading what it prints so that it never blocks on a full pipe.
    m_draining = QObject::connect(
        &m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { m_process.readAllStandardOutput(); });
    // False when either port could not be parsed, which leaves it zero.
    return m_port && m_gatewayPort;
}

void StandinChild::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits up to 10 s so the next start or a check of the data directory sees the process gone.
    m_process.waitForFinished(10000);
}

qint64 StandinChild::statusValueKb(const char *key) const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 StandinChild::residentKb() const
{
    return statusValueKb("VmRSS:");
}
qint64 StandinChild::peakResidentKb() const
{
    return statusValueKb("VmHWM:");
}

int StandinChild::openFiles() const
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid()));
    // Counts every descriptor entry; -1 when the directory is missing, e.g. when no process runs.
    return fds.exists() ? int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()) : -1;
}
