#include "app_folders.h"

#include "logging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace AppFolders {

QString covers(const AppConfig &config)
{
    return config.cacheDir.isEmpty() ? QString() : QDir(config.cacheDir).filePath(QStringLiteral("covers"));
}

QString webProfile(const AppConfig &config)
{
    return config.webDir.isEmpty() ? QString() : QDir(config.webDir).filePath(QStringLiteral("webview"));
}

QString webCache(const AppConfig &config)
{
    return config.cacheDir.isEmpty() ? QString() : QDir(config.cacheDir).filePath(QStringLiteral("web"));
}

QString logs(const AppConfig &config)
{
    return config.dataDir.isEmpty() ? QString() : QDir(config.dataDir).filePath(QStringLiteral("logs"));
}

namespace {

// Copies the tree at from to to; false when any file could not be copied.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(
        from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(entry.filePath()));
        if (entry.isSymLink())
            continue; // a link may point anywhere: it is not ours to follow
        if (entry.isDir() ? !QDir().mkpath(target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Moves the folder from to to when to does not exist yet.
void move(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || from == to || !QFileInfo(from).isDir() || QFileInfo::exists(to))
        return;
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (QDir().rename(from, to)) {
        qCInfo(lcStore).noquote() << "moved" << from << "to" << to;
        return;
    }
    // Another drive: copy, and remove the old folder only when all of it arrived.
    const QString partial = to + QStringLiteral(".partial");
    QDir(partial).removeRecursively();
    if (copyTree(from, partial) && QDir().rename(partial, to)) {
        QDir(from).removeRecursively();
        qCInfo(lcStore).noquote() << "copied" << from << "to" << to;
        return;
    }
    QDir(partial).removeRecursively();
    qCWarning(lcStore).noquote() << "could not move" << from << "to" << to << "; it stays where it is";
}

} // namespace

void migrate(const AppConfig &config)
{
    if (!config.dataDir.isEmpty())
        move(QDir(config.dataDir).filePath(QStringLiteral("image_cache")), covers(config));
    // The old web folder held the profile and, inside it, the HTTP cache.
    move(config.legacyWebDir, webProfile(config));
    const QString profile = webProfile(config);
    if (!profile.isEmpty())
        move(QDir(profile).filePath(QStringLiteral("cache")), webCache(config));
}

} // namespace AppFolders
