#include "app_folders.h"

#include "logging/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

QString sourceTreeRunScript()
{
#if defined(RUVO_SOURCE_DIR) && defined(RUVO_BUILD_DIR)
    // Both sides canonical: a build folder reached through a link still counts.
    const QString build = QFileInfo(QStringLiteral(RUVO_BUILD_DIR)).canonicalFilePath();
    const QString here = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    const QString script = QDir(QStringLiteral(RUVO_SOURCE_DIR)).filePath(QStringLiteral("scripts/run.sh"));
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif
    const bool inBuild = !build.isEmpty()
        && (here.compare(build, pathCase) == 0 || here.startsWith(build + QLatin1Char('/'), pathCase));
    if (inBuild && QFileInfo::exists(script))
        return QStringLiteral("scripts/run.sh");
#endif
    return {};
}

namespace {

constexpr QFileDevice::Permissions kOwnerFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes the folder at path the owner's only, and with all, what it holds.
void makeOwnerOnly(const QString &path, bool withAll)
{
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir() || folder.isSymLink())
        return;
    QFile::setPermissions(path, kOwnerFolder);
    if (!withAll)
        return;
    QDirIterator it(
        path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink())
            continue; // a link may point anywhere: it is not ours to change
        QFile::setPermissions(entry.filePath(), entry.isDir() ? kOwnerFolder : kOwnerFile);
    }
}

} // namespace

void makePrivate(const AppConfig &config)
{
#ifdef Q_OS_UNIX
    ::umask(S_IRWXG | S_IRWXO);
    for (const QString &root : {config.dataDir, config.cacheDir, config.webDir})
        makeOwnerOnly(root, false);
    for (const QString &own : {logs(config), covers(config), webProfile(config), webCache(config)})
        makeOwnerOnly(own, true);
    if (!config.dataDir.isEmpty()) {
        const QDir data(config.dataDir);
        const QStringList ownFiles
            = data.entryList({QStringLiteral("*.json"), QStringLiteral("*.json.*"), QStringLiteral("window.ini"),
                                 QStringLiteral("book-zoom.ini"), QStringLiteral("ruvo.lock")},
                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : ownFiles) {
            if (!QFileInfo(data.filePath(name)).isSymLink())
                QFile::setPermissions(data.filePath(name), kOwnerFile);
        }
    }
#else
    Q_UNUSED(config);
#endif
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

// Earlier versions kept each cover in a file of its own, named by the SHA-1
// of its address; the HTTP cache keeps covers in a layout of its own, so
// those files only take room. Nothing else in folder is touched; with
// removeFolder, the folder goes too when nothing else is left in it.
void removeOldCoverFiles(const QString &folder, bool removeFolder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    static const QRegularExpression sha1(QStringLiteral("^[0-9a-f]{40}$"));
    QDir dir(folder);
    int removed = 0;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        if (sha1.match(name).hasMatch() && dir.remove(name))
            ++removed;
    }
    if (removed > 0)
        qCInfo(lcStore).noquote() << "removed" << removed << "cover files of an earlier version from" << folder;
    if (removeFolder)
        dir.rmdir(dir.absolutePath()); // only when empty
}

} // namespace

void migrate(const AppConfig &config)
{
    if (!config.dataDir.isEmpty())
        removeOldCoverFiles(QDir(config.dataDir).filePath(QStringLiteral("image_cache")), true);
    removeOldCoverFiles(covers(config), false);
    // The old web folder held the profile and, inside it, the HTTP cache.
    move(config.legacyWebDir, webProfile(config));
    const QString profile = webProfile(config);
    if (!profile.isEmpty())
        move(QDir(profile).filePath(QStringLiteral("cache")), webCache(config));
}

} // namespace AppFolders
