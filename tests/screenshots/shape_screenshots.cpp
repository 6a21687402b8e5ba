// Screenshots of the screens in other window shapes and of the keyboard focus:
//   shape_screenshots OUTPUT_FOLDER   (run under xvfb-run for real rendering)
#include "client_window.h"
#include "standin_process.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// A client that starts signed in as this account.
std::unique_ptr<ClientWindow> signedIn(StandinProcess &standin, const QTemporaryDir &data, const QString &email)
{
    standin.writeSignedInSession(data.path(), email);
    return std::make_unique<ClientWindow>(standin.clientConfig(data.path()));
}

void tab(ClientWindow &client, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(client.window, Qt::Key_Tab);
}

} // namespace

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    const auto shot = [&out](ClientWindow &client, const QString &name) {
        QTest::qWait(1600); // entrance animations
        client.window->grabWindow().save(out + "/" + name + ".png");
        std::printf("%s\n", qPrintable(name));
    };

    StandinProcess standin;
    if (!standin.start())
        return 1;
    {
        QTemporaryDir data;
        ClientWindow client(standin.clientConfig(data.path()));
        client.window->resize(1280, 800);
        client.waitForScreen("EmailSignInScreen", 8000);
        QTest::qWait(300); // the form puts the focus in its field
        client.typeText("pupil@example.com");
        tab(client, 1); // the focus ring on "تسجيل الدخول"
        shot(client, "sign-in-focus");
    }
    {
        QTemporaryDir data;
        auto client = signedIn(standin, data, "active@example.com");
        client->window->resize(600, 800);
        client->waitForScreen("HomeScreen", 15000);
        (void)QTest::qWaitFor([&] { return client->item("classCard") != nullptr; }, 10000);
        tab(*client, 2); // the focus ring on the first class card
        shot(*client, "class-list-portrait");

        client->clickButton("tab3");
        (void)QTest::qWaitFor([&] { return client->item("profileRow") != nullptr; }, 10000);
        shot(*client, "profile-portrait");

        client->window->resize(1280, 800);
        client->clickButton("tab0");
        client->clickButton("menuButton");
        QTest::qWait(600);
        QTest::keyClick(client->window, Qt::Key_Down);
        QTest::keyClick(client->window, Qt::Key_Down);
        shot(*client, "drawer-focus");
    }
    {
        QTemporaryDir data;
        auto client = signedIn(standin, data, "inactive@example.com");
        client->window->resize(1280, 800);
        client->waitForScreen("PlansScreen", 15000);
        (void)QTest::qWaitFor([&] { return client->item("planCard") != nullptr; }, 10000);
        tab(*client, 2); // the focus ring on the first plan
        shot(*client, "plans-focus");
    }
    return 0;
}
