// Drives the client against the stand-in through the payment screens and saves
// screenshots of them:
//   make_payment_screenshots OUTPUT_FOLDER   (run under xvfb-run for real rendering)
#include "../payment/payment_client.h"

#include "webview/web_view_window.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

// Links the statically built RuvoPlugin QML module into this executable, so the client's QML types
// resolve without loading a plugin at run time.
Q_IMPORT_QML_PLUGIN(RuvoPlugin)

int main(int argc, char *argv[])
{
    // QtWebEngineQuick::initialize must run before the QGuiApplication is constructed, because the
    // card step later opens a WebViewWindow.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    // With no argument the shots go to the current directory; mkpath creates missing parents and
    // also succeeds when the folder already exists.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    const auto save = [&out](const QImage &image, const QString &name) {
        image.save(out + "/" + name + ".png");
        std::printf("%s\n", qPrintable(name));
    };

    // Exit codes tell which step stopped the run: 1 the service did not start, 2 no payment
    // screen, 3 no web view, 4 no pending panel.
    StandinProcess standin(QString(), {QStringLiteral("--faults")});
    if (!standin.start())
        return 1;
    // The client's data lives in a temporary folder that is removed on exit, so each run starts
    // with no saved session.
    QTemporaryDir data;
    ClientWindow client(standin.clientConfig(data.path()));
    client.window->resize(1280, 800);
    if (!PaymentRoad::openPaymentScreen(client, standin, "inactive@example.com"))
        return 2;
    // The wait is capped at 3 s and its result is ignored, so the shot is taken even if the toast
    // is still up.
    QTest::qWaitFor([&] { return !client.notices().toastVisible(); }, 3000); // the sign-in toast
    QTest::qWait(300);
    save(client.window->grabWindow(), "payment-method");

    // Each method is picked by its item name and confirmed with nextButton; the fixed waits let
    // sheets and dialogs finish moving before a grab.
    client.click(client.item("method_coupon"));
    client.clickButton("nextButton");
    QTest::qWait(500);
    client.type("couponField", "RUVO-DEMO-2026");
    QTest::qWait(300);
    save(client.window->grabWindow(), "coupon-sheet");
    // Escape closes the coupon sheet so that the method list is back for the next choice.
    QTest::keyClick(client.window, Qt::Key_Escape);
    QTest::qWait(400);

    client.click(client.item("method_telelink"));
    client.clickButton("nextButton");
    // The close button exists only once the dialog is up; a 10 s timeout here is not fatal, and
    // the shot is still taken.
    QTest::qWaitFor([&] { return client.item("teleLinkCloseButton") != nullptr; }, 10000);
    QTest::qWait(600);
    save(client.window->grabWindow(), "telelink-dialog");
    client.clickButton("teleLinkCloseButton");
    QTest::qWait(400);

    client.click(client.item("method_visa"));
    client.clickButton("nextButton");
    // The card method opens a separate WebViewWindow owned under the QML engine, found by type
    // rather than by name.
    if (!QTest::qWaitFor([&] { return !client.engine->findChildren<WebViewWindow *>().isEmpty(); }, 10000))
        return 3;
    // constLast picks the newest window if more than one exists.
    WebViewWindow *window = client.engine->findChildren<WebViewWindow *>().constLast();
    // The spy is attached before waiting so that no loadFinished is missed, and this shot grabs
    // the web view's own window rather than the client's.
    QSignalSpy loaded(window, &WebViewWindow::loadFinished);
    loaded.wait(20000);
    QTest::qWait(800);
    save(window->window()->grabWindow(), "payment-window");

    // Paid while the service cannot record it: the payment waits, shown in place of a new charge.
    standin.postJson("/dev/faults",
        QJsonObject {{"path", "/api/users/auth/pay"}, {"count", 1000}, {"status", 503}, {"body", "down"}});
    // The fault set just above makes the pay endpoint answer 503 with a count of 1000, so the
    // client must fall back to its pending panel.
    PaymentRoad::pay(window, QStringLiteral("4242 4242 4242 4242"));
    if (!QTest::qWaitFor([&] { return client.item("pendingPaymentPanel") != nullptr; }, 20000))
        return 4;
    window->close();
    QTest::qWaitFor([&] { return client.notices().snackPresent(); }, 10000);
    // Closing is retried on every pass until no snack remains, since another may appear after one
    // closes; it gives up after 10 s.
    QTest::qWaitFor(
        [&] {
            client.notices().closeSnack();
            return !client.notices().snackPresent();
        },
        10000);
    QTest::qWait(600);
    save(client.window->grabWindow(), "payment-pending");
    // Clears the fault rules before exiting.
    standin.postJson("/dev/faults", QJsonObject {{"clear", true}});
    return 0;
}
