#pragma once

#include <QString>
#include <QStringList>

// The program's command line: --help, --version, --config FILE. Qt's own
// options (-platform, -style, -reverse, ...) and everything after
// --webEngineArgs (Chromium's switches) are left to Qt.
struct CommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };

    Action action = Action::Run;
    QString configFile; // --config FILE
    QString text; // the help, the version line, or why the line is refused

    // arguments include the program itself first, as argv has it.
    static CommandLine parse(const QStringList &arguments);
    // The exit code for an action that ends the program: 0, or 2 for a refused line.
    int exitCode() const { return action == Action::Refuse ? 2 : 0; }
};
