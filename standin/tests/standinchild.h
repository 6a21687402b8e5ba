#pragma once
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// ruvo-standin as a child process on free ports over a given data folder,
// for tests that kill it, starve it or watch its memory.
class StandinChild
{
public:
    StandinChild(QString program, QString dataDir);
    ~StandinChild();

    // Extra environment (RUVO_STANDIN_* limits, for instance).
    void setEnvironment(const QMap<QString, QString> &values) { m_extraEnv = values; }
    // Options after the port and data ones (--https, for instance).
    void setArguments(const QStringList &extra) { m_extraArgs = extra; }
    // Starts and waits for "# ready" (at most `timeoutMs`); false with
    // `error` set when it does not come.
    bool start(QString *error, int timeoutMs = 20000);
    void kill(); // SIGKILL, then waits for the end
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    quint16 port() const { return m_port; }
    quint16 gatewayPort() const { return m_gatewayPort; }
    QString setting(const QString &name) const { return m_settings.value(name); }
    qint64 pid() const { return m_process.processId(); }
    // From /proc: resident memory now and its peak, in kB (-1 if unknown).
    qint64 residentKb() const;
    qint64 peakResidentKb() const;
    int openFiles() const; // descriptors the process holds (-1 if unknown)

private:
    qint64 statusValueKb(const char *key) const;

    QString m_program;
    QString m_dataDir;
    QMap<QString, QString> m_extraEnv;
    QStringList m_extraArgs;
    QProcess m_process;
    QMap<QString, QString> m_settings;
    quint16 m_port = 0;
    quint16 m_gatewayPort = 0;
    QMetaObject::Connection m_draining;
};
