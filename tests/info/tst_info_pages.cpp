// About, contact form and privacy policy in the real client window, against the
// stand-in service and, for the answers it does not give, a scripted local server.
#include "client_window.h"
#include "loopback_server.h"
#include "standin_process.h"

#include "text/app_texts.h"
#include "wait_for.h"

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

// Stands in for the system's handlers of "tel" and "mailto:" links.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestInfoPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin;
    QTemporaryDir clientData;

    QString text(ClientWindow &client, const QString &objectName) const
    {
        QQuickItem *item = client.item(objectName);
        return item ? item->property("text").toString() : QString();
    }

    QJsonArray contacts() const
    {
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(standin->serviceUrl("/dev/contacts")));
        QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).array();
    }

private slots:
    void initTestCase()
    {
        standin = std::make_unique<StandinProcess>();
        QVERIFY2(standin->start(), qPrintable(standin->error()));
    }

    void aboutShowsTheServicePageAsBareTextWithTheConfiguredContacts()
    {
        AppConfig config = standin->clientConfig(clientData.path());
        config.supportPhone1 = "00970599111111";
        config.contactEmail2 = "help@ruvo.example";
        ClientWindow client(config);
        client.navigator().replaceAll("AboutScreen");
        QVERIFY(client.waitForScreen("AboutScreen"));
        QTRY_VERIFY(client.item("aboutContent"));
        const QString content = text(client, "aboutContent");
        QVERIFY2(content.contains("نحن هنا لمساعدتك & نرحب باقتراحاتك."), qPrintable(content));
        QVERIFY2(content.contains("وولي الأمر.\nنحن هنا"), qPrintable(content)); // one paragraph a line
        QVERIFY(!content.contains('<') && !content.contains("&amp;") && !content.contains("&lt;"));
        QVERIFY(client.showsText("00970599111111"));
        QVERIFY(client.showsText("help@ruvo.example"));
        QVERIFY(client.showsText("من نحن"));
    }

    void contactButtonsOpenTheirOwnLinks()
    {
        LinkCatcher catcher;
        QDesktopServices::setUrlHandler("tel", &catcher, "open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        ClientWindow client(standin->clientConfig(clientData.path()));
        client.navigator().replaceAll("AboutScreen");
        QTRY_VERIFY(client.item("contact:0599000002"));
        client.clickButton("contact:0599000002");
        client.clickButton("contact:support@ruvo.example");
        QDesktopServices::unsetUrlHandler("tel");
        QDesktopServices::unsetUrlHandler("mailto");
        QCOMPARE(catcher.opened, (QList<QUrl> {QUrl("tel:0599000002"), QUrl("mailto:support@ruvo.example")}));
    }

    // A desktop without a program for the link: the user is told, the value
    // shown and put on the clipboard to be pasted elsewhere.
    void contactWithoutAProgramIsToldAndCopied()
    {
        if (QGuiApplication::clipboard() == nullptr || QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("needs a platform that opens no links");
        ClientWindow client(standin->clientConfig(clientData.path()));
        client.navigator().replaceAll("AboutScreen");
        QTRY_VERIFY(client.item("contact:0599000002"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] .*0599000002"));
        client.clickButton("contact:0599000002");
        QTRY_VERIFY(client.notices().snackMessage().contains(QStringLiteral("0599000002")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0599000002"));
    }

    void aboutAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text unchanged")
            << 200 << QByteArray(R"({"status":"success","page":{"id":"1","content":"نص عادي بلا وسوم"}})")
            << "نص عادي بلا وسوم";
        QTest::newRow("status not success")
            << 200 << QByteArray(R"({"status":"failed"})") << "لا يتوفر وصف الخدمة حاليا.";
        QTest::newRow("status not success, page not readable: status decides first")
            << 200 << QByteArray(R"({"status":"failed","page":{"content":5}})") << "لا يتوفر وصف الخدمة حاليا.";
        QTest::newRow("page without content")
            << 200 << QByteArray(R"({"status":"success","page":{"id":"1"}})") << "لا يتوفر وصف الخدمة حاليا.";
        QTest::newRow("server error") << 500 << QByteArray("oops") << "تعذر تحميل الصفحة، يرجى المحاولة مرة أخرى";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "تعذر تحميل الصفحة، يرجى المحاولة مرة أخرى";
        QTest::newRow("wrong member type") << 200 << QByteArray(R"({"status":"success","page":{"content":5}})")
                                           << "وصل من الخادم رد غير متوقع، يرجى المحاولة لاحقا";
    }

    void aboutAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        LoopbackServer legacy;
        legacy.route("/App.php",
            LoopbackServer::Reply(
                status, body, status == 200 && body.startsWith('{') ? "application/json" : "text/html"));
        AppConfig config = testConfig(clientData.path());
        config.legacyUrl = legacy.url("/App.php");
        ClientWindow client(config);
        client.navigator().replaceAll("AboutScreen");
        QVERIFY(client.waitForScreen("AboutScreen"));
        QTRY_VERIFY(client.showsText(shown));
        QVERIFY(!client.notices().loadingVisible());
        QCOMPARE(legacy.last().field("Action"), QByteArray("Page"));
        QCOMPARE(legacy.last().field("page"), QByteArray("1"));
    }

    // The page's text is shown as text: the service's markup (also when stored
    // escaped) is read as HTML and dropped, what is left is never drawn as
    // markup, and nothing is fetched for it.
    void markupInTheAboutTextIsShownAsText_data()
    {
        QTest::addColumn<QString>("content"); // {tracker}: an address on the tracker
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup escaped twice") << "&amp;lt;b&amp;gt;مرحبا&amp;lt;/b&amp;gt;"
                                              << "<b>مرحبا</b>";
        QTest::newRow("escaped picture") << "&lt;img src=\"{tracker}\"&gt;صورة"
                                         << "صورة";
        QTest::newRow("picture") << "<img src=\"{tracker}\"><b>صورة</b>"
                                 << "صورة";
    }
    void markupInTheAboutTextIsShownAsText()
    {
        QFETCH(QString, content);
        QFETCH(QString, shown);
        LoopbackServer tracker;
        tracker.route("/track.png", LoopbackServer::Reply(200, "x", "image/png"));
        const QString at = tracker.url("/track.png").toString();
        QJsonObject page {{"status", "success"}, {"page", QJsonObject {{"content", content.replace("{tracker}", at)}}}};
        LoopbackServer legacy;
        legacy.route("/App.php", LoopbackServer::Reply(200, QJsonDocument(page).toJson()));
        AppConfig config = testConfig(clientData.path());
        config.legacyUrl = legacy.url("/App.php");
        ClientWindow client(config);
        client.navigator().replaceAll("AboutScreen");
        QVERIFY(client.waitForScreen("AboutScreen"));
        QTRY_COMPARE(text(client, "aboutContent"), shown.replace("{tracker}", at));
        QCOMPARE(client.item("aboutContent")->property("textFormat").toInt(), int(Qt::PlainText));
        QSignalSpy frames(client.window, &QQuickWindow::frameSwapped);
        client.window->update();
        QTRY_VERIFY(frames.size() >= 1);
        QVERIFY(tracker.received().isEmpty());
    }

    void aboutFetchesOnEveryShowing()
    {
        LoopbackServer legacy;
        legacy.route("/App.php", LoopbackServer::Reply(200, R"({"status":"success","page":{"content":"x"}})"));
        AppConfig config = testConfig(clientData.path());
        config.legacyUrl = legacy.url("/App.php");
        ClientWindow client(config);
        client.navigator().replaceAll("PrivacyScreen");
        client.navigator().push("AboutScreen");
        QTRY_COMPARE(legacy.received().size(), 1);
        client.navigator().back();
        client.navigator().push("AboutScreen");
        QTRY_COMPARE(legacy.received().size(), 2);
    }

    void contactFormChecksTrimsAndSends()
    {
        ClientWindow client(standin->clientConfig(clientData.path()));
        client.navigator().replaceAll("ContactUsView");
        QVERIFY(client.waitForScreen("ContactUsView"));
        const int before = contacts().size();
        client.clickButton("contactSend");
        for (const char *message : {"الاسم مطلوب", "البريد الالكتروني مطلوب", "رقم الهاتف مطلوب", "نص الرسالة مطلوب"})
            QVERIFY2(client.showsText(QString::fromUtf8(message)), message);
        expectQuietFor(200); // nothing is sent
        QCOMPARE(contacts().size(), before);

        client.type("contactName", "  Sara  ");
        client.type("contactEmail", " sara@example.com ");
        client.type("contactPhone", " 0599123456");
        client.type("contactMessage", "Hello there  ");
        client.clickButton("contactSend");
        QTRY_COMPARE(client.notices().snackMessage(), QStringLiteral("تم الإرسال بنجاح"));
        QVERIFY(!client.notices().loadingVisible());
        QJsonObject sent = contacts().last().toObject();
        QCOMPARE(sent.value("name").toString(), QStringLiteral("Sara"));
        QCOMPARE(sent.value("email").toString(), QStringLiteral("sara@example.com"));
        QCOMPARE(sent.value("phone_number").toString(), QStringLiteral("0599123456"));
        QCOMPARE(sent.value("Details").toString(), QStringLiteral("Hello there"));
        QCOMPARE(sent.value("authorization").toBool(), false);
        const char *fields[] = {"contactName", "contactEmail", "contactPhone", "contactMessage"};
        for (const char *field : fields) // sent: the form is empty again
            QTRY_COMPARE(client.item(field)->property("text").toString(), QString());

        // A second press sends nothing: the empty fields are refused.
        client.clickButton("contactSend");
        QVERIFY(client.showsText("الاسم مطلوب"));
        expectQuietFor(200);
        QCOMPARE(contacts().size(), before + 1);
        // Each field's error goes once it is filled; the others stay.
        const char *values[] = {"Sara", "sara@example.com", "0599123456", "Again"};
        for (int i = 0; i < 4; ++i) {
            client.type(fields[i], values[i]);
            QCOMPARE(client.item(fields[i])->property("errorText").toString(), QString());
            if (i < 3)
                QVERIFY(!client.item(fields[i + 1])->property("errorText").toString().isEmpty());
        }

        client.store().setValue(SessionStore::tokenKey, QStringLiteral("a-token"));
        client.clickButton("contactSend");
        QTRY_COMPARE(contacts().size(), before + 2);
        QCOMPARE(contacts().last().toObject().value("authorization").toBool(), true);

        // A new showing starts empty.
        client.navigator().replaceAll("ContactUsView");
        QVERIFY(client.waitForScreen("ContactUsView"));
        QTRY_COMPARE(client.item("contactName")->property("text").toString(), QString());
    }

    void contactAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused with a reason")
            << 200 << QByteArray(R"({"success":false,"message":"السبب"})") << "السبب";
        QTest::newRow("refused without a reason")
            << 200 << QByteArray(R"({"success":false})") << "تعذر إرسال رسالتك، يرجى المحاولة مرة أخرى";
        QTest::newRow("not json") << 200 << QByteArray("ok") << "تعذر إرسال رسالتك، يرجى المحاولة مرة أخرى";
        QTest::newRow("status outside 2xx")
            << 404 << QByteArray(R"({"success":true})") << "لم يتم استلام رسالتك، يرجى المحاولة لاحقا";
    }

    void contactAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        LoopbackServer contact;
        contact.route("/api/v1/contacts", LoopbackServer::Reply(status, body));
        AppConfig config = testConfig(clientData.path());
        config.contactUrl = contact.url("/api/v1/contacts");
        ClientWindow client(config);
        client.navigator().replaceAll("ContactUsView");
        QVERIFY(client.waitForScreen("ContactUsView"));
        for (const char *field : {"contactName", "contactEmail", "contactPhone", "contactMessage"})
            client.type(field, "x");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("\\[Error\\] "));
        client.clickButton("contactSend");
        QTRY_COMPARE(client.notices().snackMessage(), notice);
        QVERIFY(!client.notices().loadingVisible());
        QCOMPARE(contact.last().header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(contact.last().body, QByteArray(R"({"name":"x","phone_number":"x","email":"x","Details":"x"})"));
    }

    void privacyPolicyShowsItsHeadingsAndScrollsToTheEnd()
    {
        const QString policy = AppTexts::privacyPolicy();
        for (const char *heading :
            {"*سياسة الخصوصية:*", "1. *جمع المعلومات:*", "*سياسة الدفع والإرجاع:*", "\n   - ", "*اتصال:*"})
            QVERIFY2(policy.contains(QString::fromUtf8(heading)), heading);
        QVERIFY(policy.startsWith("  سياسة الخصوصية وسياسة الدفع والإرجاع لتطبيق الكتب التفاعلية التعليمية:\n\n"));
        QVERIFY(policy.endsWith("\n  "));

        ClientWindow client(testConfig(clientData.path()));
        client.window->resize(800, 400);
        client.navigator().replaceAll("PrivacyScreen");
        QVERIFY(client.waitForScreen("PrivacyScreen"));
        // Every line is shown, no asterisk is; the marked lines are bold headings.
        const QList<QPair<int, QString>> nodes = client.accessibleNodes();
        QString shown;
        for (const auto &node : nodes)
            shown += node.second + '\n';
        QVERIFY(!shown.contains('*'));
        for (QString line : policy.split('\n')) {
            line = line.remove('*').trimmed();
            QVERIFY2(shown.contains(line), qPrintable(line));
        }
        for (const char *heading : {"سياسة الخصوصية:", "1. جمع المعلومات:", "سياسة الدفع والإرجاع:", "اتصال:"}) {
            const QPair<int, QString> node {int(QAccessible::Heading), QString::fromUtf8(heading)};
            QVERIFY2(nodes.contains(node), heading);
        }
        QVERIFY(client.item("privacyHeading")->property("font").value<QFont>().bold());
        QVERIFY(!client.item("privacyParagraph")->property("font").value<QFont>().bold());
        QQuickItem *scroller = client.item("privacyScroller");
        QTRY_VERIFY(scroller->property("contentHeight").toReal() > scroller->height());
        QMetaObject::invokeMethod(scroller, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -20000));
        QTRY_VERIFY(!scroller->property("moving").toBool());
        QVERIFY(scroller->property("atYEnd").toBool());
    }
};

QTEST_MAIN(TestInfoPages)
#include "tst_info_pages.moc"
