#pragma once

#include "app_config.h"

#include <QString>

// Where the client's files live, the one-time move from where earlier
// versions kept them (the web views' data in the user's Documents folder),
// and the removal of the cover files earlier versions kept themselves.
namespace AppFolders {

QString covers(const AppConfig &config); // cache: the network manager's HTTP cache, where covers are kept
QString webProfile(const AppConfig &config); // local data: cookies and storage of web views
QString webCache(const AppConfig &config); // cache: the web views' HTTP cache
QString logs(const AppConfig &config); // data: the log files
// The source tree's scripts/run.sh when this program runs from the build
// folder it was built in (a developer's machine); empty for an installed program.
QString sourceTreeRunScript();

// Everything the client writes about its user is that user's alone. On
// Unix: from now on every file and folder the process (and the web engine's
// processes it starts) makes is the owner's only (umask 077), and what an
// earlier run left is made so too: the data, cache and web folders, the
// client's own folders below them with all they hold (0700 and 0600), and
// the client's own files in the data folder. Nothing else is touched, so a
// data folder set to a shared place keeps the rest of its files as they
// are. Elsewhere the per-user profile folders' own permissions apply.
void makePrivate(const AppConfig &config);

// Moves each old folder to its new place when the new place does not exist
// yet; an old folder is left where it is when the move cannot be done whole.
// Removes the cover files of earlier versions (in the covers folder and in
// the data folder's image_cache). Runs at every start, before the HTTP cache
// opens, and does nothing once the old files are gone.
void migrate(const AppConfig &config);

} // namespace AppFolders
