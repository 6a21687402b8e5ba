#pragma once

#include <QString>

// Everything the client logs goes to the standard error stream and to
// "ruvo.log" in a folder of its own, which is rotated at maxBytes (ruvo.log.1
// is the one before, up to keptFiles old ones), so a Windows user, whose GUI
// program has no console, still has a log to send.
namespace LogFile {

constexpr qint64 defaultMaxBytes = 1024 * 1024;
constexpr int keptFiles = 3;

// Installs the message handler (again: into another folder); logging keeps
// going to stderr alone when the folder cannot be written.
void install(const QString &folder, qint64 maxBytes = defaultMaxBytes);
// Quiet by default: warnings and above. QT_LOGGING_RULES (or QT_LOGGING_CONF)
// turns on more, e.g. "ruvo.http.debug=true" for the request log.
void setQuietDefaults();
QString path();

} // namespace LogFile
