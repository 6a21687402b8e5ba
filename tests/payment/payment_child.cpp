// The client as a process of its own, for tests that kill it in the middle of
// a card payment. It starts from the signed-in session in RUVO_DATA_DIR (the
// stand-in's settings come in the environment), opens the payment screen for
// the plan priced argv[1] and the payment window, and prints "# window-open".
// Once the file argv[2] exists it pays on the page with the good test card
// and prints "# paid-submitted"; then it runs until it is killed.
#include "payment_client.h"

#include <QFile>
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

int say(const char *line, int code = 0)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return say("# usage: payment_child PRICE GO-FILE", 2);
    const QString price = QString::fromLocal8Bit(argv[1]);
    const QString goFile = QString::fromLocal8Bit(argv[2]);

    const AppConfig::Result settings = AppConfig::load({}, QProcessEnvironment::systemEnvironment());
    if (!settings.error.isEmpty())
        return say("# failed: settings", 2);
    ClientWindow client(settings.config);
    if (!PaymentRoad::openPaymentScreenSignedIn(client, price))
        return say("# failed: no payment screen", 2);
    WebViewWindow *window = PaymentRoad::openPaymentWindow(client);
    if (!window)
        return say("# failed: no payment window", 2);
    say("# window-open");
    // However long the test takes to say so; it may kill this process first.
    while (!QTest::qWaitFor([&] { return QFile::exists(goFile); }, 60000)) { }
    PaymentRoad::pay(window, QStringLiteral("4242 4242 4242 4242"));
    say("# paid-submitted");
    return app.exec();
}
