#pragma once

#include "app_config.h"

#include <QString>

// Where the client's files live, and the one-time move from where earlier
// versions kept them (covers in the data folder, the web views' data in the
// user's Documents folder).
namespace AppFolders {

QString covers(const AppConfig &config); // cache: the downloaded covers
QString webProfile(const AppConfig &config); // local data: cookies and storage of web views
QString webCache(const AppConfig &config); // cache: the web views' HTTP cache
QString logs(const AppConfig &config); // data: the log files

// Moves each old folder to its new place when the new place does not exist
// yet; an old folder is left where it is when the move cannot be done whole.
// Runs at every start and does nothing once the old folders are gone.
void migrate(const AppConfig &config);

} // namespace AppFolders
