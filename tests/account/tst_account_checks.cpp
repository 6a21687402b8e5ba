// The registration checks and the form fields' rule, as tables.
#include "controllers/auth_controller.h"
#include "controllers/signup_controller.h"
#include "loopback_server.h"
#include "requests/api_answer.h"
#include "test_support.h"
#include "text/field_checks.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

// Table-driven QtTest cases for the signup and sign-in checks. Each *_data slot fills named, typed
// columns with newRow, and QtTest then runs the slot of the same name once per row, where QFETCH
// reads each column back by name and type.
class TestAccountChecks : public QObject
{
    Q_OBJECT
private slots:
    // The rows mark out the accepted shape. Hyphens, dots, parentheses, ordinary spaces and the
    // two no-break spaces are allowed between digits, and so is a leading plus. Ten digits and
    // plus-twelve pass, while five and fourteen fail.
    void mobilePattern_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten digits") << "0599123456" << true;
        QTest::newRow("hyphens after the third and sixth") << "059-912-3456" << true;
        QTest::newRow("no-break spaces, as pasted") << QString::fromUtf8("059\u00a0912\u00a03456") << true;
        QTest::newRow("narrow no-break spaces") << QString::fromUtf8("059\u202f912\u202f3456") << true;
        QTest::newRow("parentheses and spaces") << "(059) 912 3456" << true;
        QTest::newRow("plus and twelve digits") << "+970599123456" << true;
        QTest::newRow("dots") << "059.912.3456" << true;
        QTest::newRow("five digits") << "05991" << false;
        QTest::newRow("fourteen digits") << "05991234567890" << false;
        QTest::newRow("a letter") << "059912345a" << false;
        // Arabic-Indic digits are Unicode decimal digits but are refused here. Only ASCII 0–9
        // count as digits in a phone number.
        QTest::newRow("arabic-indic digits") << "٠٥٩٩١٢٣٤٥٦" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mobilePattern()
    {
        QFETCH(QString, mobile);
        QFETCH(bool, valid);
        // isValidPhoneNumber is static, so no controller instance or config is needed for these
        // rows.
        QCOMPARE(SignupController::isValidPhoneNumber(mobile), valid);
    }

    // An empty string is not "digits only", so at least one digit is required. Any separator, or
    // any non-ASCII digit as in the Arabic-Indic row, makes the result false.
    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        QTest::newRow("digits") << "12345" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space between") << "123 45" << false;
        QTest::newRow("hyphen between") << "123-45" << false;
        QTest::newRow("arabic-indic") << "١٢٣" << false;
        QTest::newRow("name") << "سارة" << false;
    }
    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QCOMPARE(SignupController::isDigitsOnly(text), digits);
    }

    // The keyboard type is stored as an int, so the column needs no metatype for the enum.
    // fieldCheck casts it back with FieldChecks::KeyboardType.
    void fieldCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyboard");
        QTest::addColumn<bool>("validate");
        QTest::addColumn<QString>("error");
        // An empty required field returns exactly the message passed in as the second argument.
        QTest::newRow("empty required") << "" << int(FieldChecks::Name) << true << "مطلوب";
        // Whitespace alone is not treated as empty, so the text is checked without trimming.
        QTest::newRow("spaces pass") << "   " << int(FieldChecks::EmailAddress) << true << "";
        // With validate false, even an empty field gives no error.
        QTest::newRow("not validated") << "" << int(FieldChecks::Phone) << false << "";
        QTest::newRow("filled email") << "a" << int(FieldChecks::EmailAddress) << true << "";
    }
    void fieldCheck()
    {
        QFETCH(QString, text);
        QFETCH(int, keyboard);
        QFETCH(bool, validate);
        QFETCH(QString, error);
        QCOMPARE(FieldChecks::fieldError(text, "مطلوب", FieldChecks::KeyboardType(keyboard), validate), error);
        // This check does not depend on the row, so it repeats in every row. An empty address
        // gives the fixed text "empty".
        QCOMPARE(FieldChecks::emailError(""), QStringLiteral("empty"));
    }

    void refusalMessage_data()
    {
        // The first element of each list, where it has a value, joined by ", ".
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        // Only the first element counts, so the second entry "x" never appears.
        QTest::newRow("email only") << QByteArray(R"({"email":["مستخدم مسبقاً","x"]})") << "مستخدم مسبقاً";
        // The JSON lists phone before username, yet the result is "u, p". The order comes from the
        // field, not from key order. A QJsonObject would iterate alphabetically, which would put
        // "p" first.
        QTest::newRow("username and phone") << QByteArray(R"({"phone":["p"],"username":["u"]})") << "u, p";
        // A null first element is skipped without falling back to "later", so the username adds
        // nothing and only the mobile's "m" remains.
        QTest::newRow("null first element skipped")
            << QByteArray(R"({"username":[null,"later"],"mobile":["m"]})") << "m";
        QTest::newRow("empty list skipped") << QByteArray(R"({"email":[],"phone":["p"]})") << "p";
    }
    void refusalMessage()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        // TestApp provides app.context, whose notices hold the snack message checked at the end.
        TestApp app;
        LoopbackServer api;
        // A 422 with the usual envelope, where the row's data object becomes the envelope's data
        // field.
        api.route("/api/users/auth/register",
            LoopbackServer::Reply(422, R"({"success":false,"message":"refused","data":)" + data + "}"));
        // The global config is replaced with one whose API base points at the loopback server, so
        // the register request goes there.
        AppConfig config = AppConfig::current();
        config.apiBaseUrl = api.url("/api/");
        AppConfig::setCurrent(config);
        SignupController signup;
        // Every value passes the local checks; the mobile matches the "ten digits" row above. This
        // means the request is actually sent rather than stopped in the form.
        signup.setProperty("username", "pupil");
        signup.setProperty("name", "Pupil");
        signup.setProperty("email", "p@example.com");
        signup.setProperty("mobile", "0599123456");
        signup.setProperty("password", "pw");
        // The refusal is also logged as a critical message prefixed with "[Error] ". The ignore
        // must be registered before userSign logs it, and QtTest fails the case if the expected
        // message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("[Error] " + message));
        signup.userSign();
        // The reply comes back asynchronously, so QTRY_COMPARE keeps processing events until the
        // snack matches or its default timeout runs out.
        QTRY_COMPARE(app.context->notices().snackMessage(), message);
    }

    // Only a program run from its build folder points at the source tree's
    // start script; an installed one points at the settings file alone.
    void unreachableDemoServiceText_data()
    {
        QTest::addColumn<QString>("runScript");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("neverSays");
        // With a run script known, the text points at that script and leaves out the generic
        // connection advice.
        QTest::newRow("from the build folder") << "scripts/run.sh"
                                               << "scripts/run.sh"
                                               << "تحقق من اتصالك";
        // An empty runScript stands for the installed program. The text then mentions the settings
        // file and never the script path.
        QTest::newRow("installed") << ""
                                   << "ملف الإعدادات"
                                   << "scripts/run.sh";
    }
    void unreachableDemoServiceText()
    {
        QFETCH(QString, runScript);
        QFETCH(QString, says);
        QFETCH(QString, neverSays);
        // Whatever the branch, the text must name the service's host and port taken from the URL,
        // which the last check verifies.
        const QString text = ApiAnswer::unreachableText(QUrl("http://127.0.0.1:8642/api/"), runScript);
        // QVERIFY2 prints the whole generated text when a check fails, so the wording can be seen.
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(!text.contains(neverSays), qPrintable(text));
        QVERIFY(text.contains("127.0.0.1:8642"));
    }

    // A service that cannot be reached at all is named, and a demo service on
    // this machine comes with how to start it.
    void signInWithoutAService_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("says");
        QTest::newRow("the demo service on this machine") << "127.0.0.1"
                                                          << "scripts/run.sh";
        // The .invalid top-level name is reserved and never resolves, so this row fails in name
        // lookup rather than at a closed port.
        QTest::newRow("a service elsewhere") << "ruvo.invalid"
                                             << "تحقق من اتصالك بالإنترنت";
    }
    void signInWithoutAService()
    {
        QFETCH(QString, host);
        QFETCH(QString, says);
        TestApp app;
        QTcpServer closed; // a port that was free a moment ago: nothing listens there now
        // Listening on port 0 lets the system pick a free port. Closing it straight away gives a
        // port where a connection is refused at once, without hard-coding a number.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        AppConfig config = AppConfig::current();
        config.apiBaseUrl = QUrl(QStringLiteral("https://%1:%2/api/").arg(host).arg(port));
        AppConfig::setCurrent(config);
        AuthController auth;
        auth.setEmail(QStringLiteral("p@example.com"));
        // The exact error text depends on the host, so any critical line beginning with "[Error] "
        // is accepted.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^\\[Error\\] ")));
        auth.signIn();
        // This allows up to 20 s instead of QTRY's default 5 s, leaving room for the failed lookup
        // of the remote host.
        QTRY_VERIFY_WITH_TIMEOUT(app.context->notices().snackMessage().contains(says), 20000);
        // Both rows must name the unreachable service as host:port, for example
        // "ruvo.invalid:54321".
        QVERIFY(app.context->notices().snackMessage().contains(host + QLatin1Char(':') + QString::number(port)));
        // Once the failure is shown, the loading overlay must be gone.
        QVERIFY(!app.context->notices().loadingVisible());
    }
};

// The checks need no window, so a GUI-less application object is enough. The .moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAccountChecks)
#include "tst_account_checks.moc"
