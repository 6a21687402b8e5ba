// Drives the client against the stand-in and saves screenshots of its screens:
//   make_screenshots OUTPUT_FOLDER   (run under xvfb-run for real rendering)
#include "client_window.h"
#include "standin_process.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Asks /dev/outbox for the mails sent to this address and returns the code field of the last one;
// an empty list or an unparsable body gives an empty string.
QString latestCode(StandinProcess &standin, const QString &email)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(standin.serviceUrl("/dev/outbox?email=" + email)));
    // qWaitFor spins the event loop that the reply needs in order to finish, blocking the caller
    // for up to 5 s.
    QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
    const QJsonArray mails = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    return mails.isEmpty() ? QString() : mails.last().toObject().value("code").toString();
}

} // namespace

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // Every shot pauses for the same fixed time and then grabs only the client's main window.
    const auto shot = [&out](ClientWindow &client, const QString &name) {
        QTest::qWait(1600); // entrance animations
        client.window->grabWindow().save(out + "/" + name + ".png");
        std::printf("%s\n", qPrintable(name));
    };

    StandinProcess standin;
    if (!standin.start())
        return 1;
    QTemporaryDir data;
    ClientWindow client(standin.clientConfig(data.path()));
    client.window->resize(1280, 800);
    client.waitForScreen("EmailSignInScreen", 6000);
    shot(client, "sign-in");

    // FreshControllers is passed only for the registration screen; back() then returns to sign-in,
    // where the email is typed next.
    client.navigator().push("RegisterScreen", {}, Navigator::FreshControllers);
    client.waitForScreen("RegisterScreen");
    client.type("usernameField", "pupil");
    client.type("passwordField", "secret");
    shot(client, "registration");
    client.navigator().back();

    client.type("emailField", "inactive@example.com");
    client.clickButton("signInButton");
    client.waitForScreen("EmailCodeScreen");
    client.click(client.item("codeField"));
    // The code is typed in two parts, the first four characters and then the rest, so the
    // verification shot shows a partly filled field; a six-character code goes in as four and then
    // two.
    client.typeText(latestCode(standin, "inactive@example.com").left(4));
    shot(client, "verification");
    // The code is fetched again rather than reused, and finishing it moves the client on to
    // PlansScreen.
    client.typeText(latestCode(standin, "inactive@example.com").mid(4));
    client.waitForScreen("PlansScreen");
    shot(client, "plans");

    client.navigator().push("ProfileScreen");
    client.waitForScreen("ProfileScreen");
    shot(client, "profile");

    client.navigator().push("AboutScreen");
    client.waitForScreen("AboutScreen");
    shot(client, "about");
    client.navigator().push("ContactUsView");
    client.waitForScreen("ContactUsView");
    // A right-to-left name is typed, and the form is sent before the shot is taken.
    client.type("contactName", "سارة");
    client.clickButton("contactSend");
    shot(client, "contact");
    // Screens are pushed without going back, so the stack grows through About, Contact and
    // Privacy.
    client.navigator().push("PrivacyScreen");
    client.waitForScreen("PrivacyScreen");
    shot(client, "privacy");
    return 0;
}
