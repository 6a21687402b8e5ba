#include "log_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>

#include <cstdio>

namespace LogFile {

namespace {

QMutex g_mutex;
QFile *g_file = nullptr; // guarded by g_mutex; lives until the process ends
qint64 g_maxBytes = defaultMaxBytes;

// Opens for appending, readable by the user alone.
bool openPrivately(QFile *file)
{
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString rotatedName(const QString &base, int n)
{
    return n == 0 ? base : base + QLatin1Char('.') + QString::number(n);
}

void rotate()
{
    const QString base = g_file->fileName();
    g_file->close();
    QFile::remove(rotatedName(base, keptFiles));
    for (int n = keptFiles - 1; n >= 0; --n)
        QFile::rename(rotatedName(base, n), rotatedName(base, n + 1));
    if (!openPrivately(g_file)) {
        delete g_file;
        g_file = nullptr;
    }
}

Q_LOGGING_CATEGORY(lcToolkit, "ruvo.toolkit")

void write(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isToolkitNoise(type, message) && !lcToolkit().isDebugEnabled())
        return;
    const QByteArray line = qFormatLogMessage(type, context, message).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    QMutexLocker lock(&g_mutex);
    if (!g_file)
        return;
    if (g_file->size() + line.size() > g_maxBytes && g_file->size() > 0)
        rotate();
    if (g_file) {
        g_file->write(line);
        g_file->flush();
    }
}

} // namespace

bool isToolkitNoise(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg)
        return false;
    // QtWebEngine 6.4 registers its request types for QML this way, three
    // lines per web view made.
    if (message.startsWith(QLatin1String("QWebEngine"))
        && message.contains(QLatin1String(" is neither a QObject, nor default- and copy-constructible")))
        return true;
    // A cover the cover cache could not have: the card shows its placeholder,
    // and the cache has logged why at its own level.
    return message.contains(QLatin1String("/CachedImage.qml:"))
        && message.contains(QLatin1String(": QML Image: cover: "));
}

void setQuietDefaults()
{
    // Rules from QT_LOGGING_CONF and QT_LOGGING_RULES are read after these and win.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
}

void install(const QString &folder, qint64 maxBytes)
{
    {
        QMutexLocker lock(&g_mutex);
        g_maxBytes = maxBytes;
        delete g_file;
        g_file = nullptr;
        if (!folder.isEmpty() && QDir().mkpath(folder)) {
            auto *file = new QFile(QDir(folder).filePath(QStringLiteral("ruvo.log")));
            if (openPrivately(file))
                g_file = file;
            else
                delete file;
        }
    }
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{type} %{category}: %{message}"));
    qInstallMessageHandler(write);
}

QString path()
{
    QMutexLocker lock(&g_mutex);
    return g_file ? g_file->fileName() : QString();
}

} // namespace LogFile
