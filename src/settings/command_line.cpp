/*
 * Turns the program's arguments into one of four actions, together with the text to print, using
 * QCommandLineParser. Everything from --webEngineArgs onwards is cut off before parsing. Qt's own
 * options are registered as hidden options, so the parser accepts them without listing them in the
 * help. A parse error or a positional argument refuses the line. Help and version take precedence
 * over --config, which is read only when the program goes on to run.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Options QGuiApplication, Qt Quick and the QML debugger read themselves.
const char *const qtOptionsWithValue[]
    = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
        "session", "display", "geometry", "style", "qmljsdebugger", "name", "title", "visual"};
const char *const qtFlags[] = {"reverse", "nograb", "dograb", "sync"};

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    QStringList ours = arguments;
    // Chromium's switches are not checked here. For example, {"prog", "--config", "a.ini",
    // "--webEngineArgs", "--x"} keeps only the first three entries.
    const qsizetype chromium = ours.indexOf(QStringLiteral("--webEngineArgs"));
    if (chromium >= 0)
        ours = ours.mid(0, chromium);
    // Messages name the program by argv[0]'s file name without its folder. An empty list falls
    // back to a fixed name.
    const QString program = ours.isEmpty() ? QStringLiteral("ruvo") : QFileInfo(ours.constFirst()).fileName();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("RUVO: the interactive school curriculum on the desktop."));
    // Single-dash words such as -platform or -style are read as long options rather than as
    // bundles of one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Shows the version and exits."));
    const QCommandLineOption config(QStringLiteral("config"),
        QStringLiteral("Reads the settings from <file> instead of ruvo.ini in the "
                       "settings folder."),
        QStringLiteral("file"));
    parser.addOptions({help, version, config});
    // These options are registered only so that parse() accepts them and their values. Nothing
    // here ever reads those values.
    for (const char *name : qtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : qtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString tryHelp = QStringLiteral("Try '%1 --help' for the options.").arg(program);
    // An unknown option or a missing value refuses the line with the parser's message and a hint
    // to use --help. exitCode() turns a refused line into 2.
    if (!parser.parse(ours)) {
        line.action = Action::Refuse;
        line.text = QStringLiteral("%1: %2\n%3\n").arg(program, parser.errorText(), tryHelp);
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.action = Action::Refuse;
        line.text = QStringLiteral("%1: unexpected argument '%2'.\n%3\n")
                        .arg(program, parser.positionalArguments().constFirst(), tryHelp);
        return line;
    }
    // Help is checked before version, so giving both shows the help.
    if (parser.isSet(help)) {
        line.action = Action::ShowHelp;
        // The help text's executable placeholder is replaced with the program's own name.
        line.text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = Action::ShowVersion;
        line.text = QStringLiteral("RUVO %1\n").arg(QStringLiteral(RUVO_VERSION));
        return line;
    }
    // This is empty when --config is not given.
    line.configFile = parser.value(config);
    return line;
}
