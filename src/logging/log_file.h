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
// going to stderr alone when the folder cannot be written. Each line carries
// its time, level and category:
//   2026-12-16 14:05:09.120 warning ruvo.screen: ClassesController could not load: ...
// (QT_MESSAGE_PATTERN, when set, decides instead).
void install(const QString &folder, qint64 maxBytes = defaultMaxBytes);
// Quiet by default: warnings and above, without the toolkit's known noise.
// QT_LOGGING_RULES (or QT_LOGGING_CONF) turns on more, e.g.
// "ruvo.http.debug=true" for the request log, "ruvo.toolkit.debug=true" for
// the toolkit's noise.
void setQuietDefaults();
// Warnings the toolkit gives about itself that say nothing about this
// program's state (see isToolkitNoise in log_file.cpp).
bool isToolkitNoise(QtMsgType type, const QString &message);
QString path();

} // namespace LogFile
