#include "log_capture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {
std::mutex g_mutex;
QStringList *g_messages = nullptr;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard lock(g_mutex);
        if (g_messages)
            g_messages->append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

struct LogCapture::Impl
{
    QTemporaryFile file;
    int savedOut = -1;
    int savedErr = -1;
    bool active = false;
    QString captured;
    QStringList messages;
};

LogCapture::LogCapture()
    : d(std::make_unique<Impl>())
{
    QLoggingCategory::setFilterRules(QStringLiteral("ruvo.*=true"));
    if (!d->file.open())
        qFatal("no temporary file for the log");
    std::fflush(stdout);
    std::fflush(stderr);
    d->savedOut = ::dup(STDOUT_FILENO);
    d->savedErr = ::dup(STDERR_FILENO);
    ::dup2(d->file.handle(), STDOUT_FILENO);
    ::dup2(d->file.handle(), STDERR_FILENO);
    {
        std::lock_guard lock(g_mutex);
        g_messages = &d->messages;
    }
    g_previous = qInstallMessageHandler(collect);
    d->active = true;
}

LogCapture::~LogCapture()
{
    text();
}

QString LogCapture::text()
{
    if (!d->active)
        return d->captured;
    qInstallMessageHandler(g_previous);
    {
        std::lock_guard lock(g_mutex);
        g_messages = nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(d->savedOut, STDOUT_FILENO);
    ::dup2(d->savedErr, STDERR_FILENO);
    ::close(d->savedOut);
    ::close(d->savedErr);
    d->active = false;
    QFile read(d->file.fileName());
    read.open(QIODevice::ReadOnly);
    d->captured = QString::fromUtf8(read.readAll()) + QLatin1Char('\n') + d->messages.join(QLatin1Char('\n'));
    return d->captured;
}

QStringList LogCapture::messages() const
{
    return d->messages;
}
