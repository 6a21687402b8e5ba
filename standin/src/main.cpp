#include "standin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/resource.h>

// Each server keeps its connections under a cap; the soft limit of open
// files is raised to the hard one so that the caps, the store and a burst
// of refused clients fit with room to spare.
static void raiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}
#else
static void raiseOpenFileLimit()
{ }
#endif

int main(int argc, char *argv[])
{
    raiseOpenFileLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ruvo-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the RUVO services: REST API, legacy action endpoint, contact API,\n"
                       "book pages and covers on --port; the Lahza payment gateway on --gateway-port.\n"
                       "Listens on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Service port (0: any free port; default 8642)."), QStringLiteral("N"));
    const QCommandLineOption gatewayPort(QStringLiteral("gateway-port"),
        QStringLiteral("Gateway port (0: any free port; default 8643)."), QStringLiteral("M"));
    const QCommandLineOption data(QStringLiteral("data"),
        QStringLiteral("Folder of the SQLite store (default: ./standin-data)."), QStringLiteral("DIR"));
    const QCommandLineOption config(QStringLiteral("config"),
        QStringLiteral("Settings INI file (default: the built-in demo.ini)."), QStringLiteral("FILE"));
    const QCommandLineOption reset(
        QStringLiteral("reset"), QStringLiteral("Throw the store away and refill it with the demo data."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not print a line per request."));
    const QCommandLineOption faults(
        QStringLiteral("faults"), QStringLiteral("Enable fault injection (POST /dev/faults)."));
    const QCommandLineOption https(QStringLiteral("https"),
        QStringLiteral("Serve HTTPS with a certificate of its own, made in DIR/tls at first start."));
    const QCommandLineOption publicOrigin(QStringLiteral("public-origin"),
        QStringLiteral("Origin clients reach the service by, when something stands in between\n"
                       "(e.g. https://127.0.0.1:9000): used in the addresses it hands out."),
        QStringLiteral("URL"));
    const QCommandLineOption publicGatewayOrigin(
        QStringLiteral("public-gateway-origin"), QStringLiteral("The same for the gateway."), QStringLiteral("URL"));
    parser.addOptions(
        {port, gatewayPort, data, config, reset, quiet, faults, https, publicOrigin, publicGatewayOrigin});
    parser.process(app);

    QTextStream err(stderr);
    auto portValue = [&](const QCommandLineOption &o, int &target) {
        if (!parser.isSet(o))
            return true;
        bool ok = false;
        target = parser.value(o).toInt(&ok);
        if (!ok || target < 0 || target > 65535) {
            err << "ruvo-standin: bad port: " << parser.value(o) << Qt::endl;
            return false;
        }
        return true;
    };

    StandInOptions options;
    if (!portValue(port, options.port) || !portValue(gatewayPort, options.gatewayPort))
        return 2;
    options.dataDir = parser.isSet(data) ? parser.value(data) : QStringLiteral("standin-data");
    options.configFile = parser.value(config);
    options.reset = parser.isSet(reset);
    options.quiet = parser.isSet(quiet);
    options.faults = parser.isSet(faults);
    options.https = parser.isSet(https);
    options.publicServiceOrigin = parser.value(publicOrigin);
    options.publicGatewayOrigin = parser.value(publicGatewayOrigin);
    for (const QString &origin : {options.publicServiceOrigin, options.publicGatewayOrigin}) {
        const QUrl url(origin, QUrl::StrictMode);
        if (!origin.isEmpty() && (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty())) {
            err << "ruvo-standin: not an origin (scheme://host:port): " << origin << Qt::endl;
            return 2;
        }
    }

    StandIn standIn;
    QString error;
    if (!standIn.start(options, &error)) {
        err << "ruvo-standin: " << error << Qt::endl;
        return 1;
    }
    standIn.printSettings();
    return app.exec();
}
