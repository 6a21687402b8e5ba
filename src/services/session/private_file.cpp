/*
 * Writes files through QSaveFile with owner-only permissions and removes the temporary files that
 * a killed write leaves behind.
 */
#include "private_file.h"

#include "logging/logging.h"

#include <QFile>
#include <QSaveFile>

namespace PrivateFile {

QString writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Permissions are set on the temporary file before any data goes into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write cancels the save, leaving the previous file untouched.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

void removeUnfinishedWrites(const QDir &folder, const QString &fileName)
{
    // Each '?' matches one character, so "offline-copy.json.aB3dE9" matches, while
    // "offline-copy.json.damaged" (seven characters) does not.
    const QStringList leftovers
        = folder.entryList({fileName + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) {
        if (QFile::remove(folder.filePath(name)))
            qCInfo(lcStore).noquote() << "removed the unfinished write" << name;
    }
}

} // namespace PrivateFile
