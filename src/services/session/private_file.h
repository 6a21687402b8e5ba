#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

namespace PrivateFile {

// Writes the whole file through a temporary file and a rename, readable and
// writable by the user alone, so a crash leaves the old or the new file, never
// a broken one. The error text, or empty on success. Safe on any thread.
QString writeAtomically(const QString &path, const QByteArray &bytes);

// QSaveFile writes "<name>.XXXXXX" and renames it; a kill in between leaves
// one behind, holding a copy of the data. Removes those of fileName.
void removeUnfinishedWrites(const QDir &folder, const QString &fileName);

} // namespace PrivateFile
