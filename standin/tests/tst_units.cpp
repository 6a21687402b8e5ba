// Unit tests of the request-head and request-body readers and small helpers.
#include "formdata.h"
#include "httplimits.h"
#include "paydetails.h"
#include "requesthead.h"
#include "settings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Fields = QMap<QString, QString>;

// Each private slot runs as one test; a slot with a matching _data slot runs once per row that
// slot adds, and reads that row's columns with QFETCH.
class UnitTests : public QObject
{
    Q_OBJECT
private slots:
    void boundary_data();
    void boundary();
    void multipart_data();
    void multipart();
    void urlEncoded();
    void formByContentType();
    void paymentReference_data();
    void paymentReference();
    void shellQuoting();
    void embeddedSettings();
    void headEnd_data();
    void headEnd();
    void refusedHeads_data();
    void refusedHeads();
    void hostNames_data();
    void hostNames();
    void acceptedHead();
    void formReadersStopAtTheFieldLimit();
};

void UnitTests::boundary_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("expected");
    // The parameter value comes back without the Content-Type prefix, and a quoted value loses its
    // quotes but keeps the space and colon inside them.
    QTest::newRow("plain") << QByteArray("multipart/form-data; boundary=abc123") << QByteArray("abc123");
    QTest::newRow("quoted") << QByteArray("multipart/form-data; boundary=\"a b:c\"") << QByteArray("a b:c");
    // The parameter name is matched regardless of case, and a parameter such as charset before it
    // does not stop the search.
    QTest::newRow("upper-case name") << QByteArray("multipart/form-data; BOUNDARY=xyz") << QByteArray("xyz");
    QTest::newRow("after charset") << QByteArray("multipart/form-data; charset=utf-8; boundary=--q")
                                   << QByteArray("--q");
    // With no boundary parameter, the expected result is an empty QByteArray, not an error.
    QTest::newRow("missing") << QByteArray("multipart/form-data") << QByteArray();
}

void UnitTests::boundary()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, expected);
    QCOMPARE(multipartBoundary(contentType), expected);
}

void UnitTests::multipart_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Fields>("expected");
    // Every part opens with the delimiter "--" plus the boundary that multipart() passes in.
    const QByteArray b = "--XyZ\r\n";
    QTest::newRow("two fields") << QByteArray(b + "Content-Disposition: form-data; name=\"email\"\r\n\r\na@b.c\r\n" + b
        + "Content-Disposition: form-data; name=\"uuid\"\r\n\r\ndev-1\r\n--XyZ--\r\n")
                                << Fields {{"email", "a@b.c"}, {"uuid", "dev-1"}};
    QTest::newRow("empty value and part headers") << QByteArray(
        b + "Content-Disposition: form-data; name=\"code\"\r\nContent-Type: text/plain\r\n\r\n\r\n" + "--XyZ--")
                                                  << Fields {{"code", ""}};
    // A CRLF and a "--" line inside the value are kept as data, because only a line with the full
    // boundary ends a part. The non-ASCII UTF-8 text must come back unchanged.
    QTest::newRow("utf-8, line breaks and dashes inside")
        << QByteArray(b + "Content-Disposition: form-data; name=\"name\"\r\n\r\n"
               + QString::fromUtf8("سارة\r\n--not the boundary").toUtf8() + "\r\n--XyZ--\r\n")
        << Fields {{"name", QString::fromUtf8("سارة\r\n--not the boundary")}};
    // The field name comes from name=, even when filename= appears first and itself contains
    // "name=".
    QTest::newRow("filename is not the name")
        << QByteArray(b + "Content-Disposition: form-data; filename=\"f.txt\"; name=\"file\"\r\n\r\nX\r\n--XyZ--\r\n")
        << Fields {{"file", "X"}};
    QTest::newRow("bare LF line ends") << QByteArray(
        "--XyZ\nContent-Disposition: form-data; name=\"a\"\n\n1\n--XyZ--\n")
                                       << Fields {{"a", "1"}};
    // The second part never reaches a closing delimiter, so only the first, finished part is
    // returned.
    QTest::newRow("truncated body keeps complete parts")
        << QByteArray(b + "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" + b
               + "Content-Disposition: form-data; name=\"b\"\r\n\r\n2")
        << Fields {{"a", "1"}};
    // A body with no delimiter lines gives an empty map rather than a failure.
    QTest::newRow("not multipart") << QByteArray("email=a") << Fields {};
}

void UnitTests::multipart()
{
    QFETCH(QByteArray, body);
    QFETCH(Fields, expected);
    QCOMPARE(parseMultipart(body, "XyZ"), expected);
}

void UnitTests::urlEncoded()
{
    // Keys and values are percent-decoded, so %5B and %5D become brackets in the key. In values
    // "+" becomes a space while %2B becomes a literal "+", and a pair with no "=" ("flag") still
    // gives a key.
    const auto fields = parseUrlEncoded("email=a%40b.c&amount=15000&metadata%5Buser_id%5D=7"
                                        "&metadata%5Bplan_id%5D=3&note=two+words%2B&flag");
    QCOMPARE(fields.value("email"), QString("a@b.c"));
    QCOMPARE(fields.value("amount"), QString("15000"));
    QCOMPARE(fields.value("metadata[user_id]"), QString("7"));
    QCOMPARE(fields.value("metadata[plan_id]"), QString("3"));
    QCOMPARE(fields.value("note"), QString("two words+"));
    QVERIFY(fields.contains("flag"));
    QCOMPARE(fields.size(), 6);
}

void UnitTests::formByContentType()
{
    // The reader is chosen by the media type before ";", so a charset parameter does not matter.
    // JSON members are turned into text, as the number 5 becomes "5", and an unknown type such as
    // text/plain gives no fields.
    QCOMPARE(readFormFields("application/x-www-form-urlencoded; charset=utf-8", "a=1").value("a"), QString("1"));
    QCOMPARE(readFormFields("application/json", "{\"a\":\"x\",\"n\":5}").value("n"), QString("5"));
    QCOMPARE(readFormFields("multipart/form-data; boundary=q",
                 "--q\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n2\r\n--q--")
                 .value("a"),
        QString("2"));
    QVERIFY(readFormFields("text/plain", "a=1").isEmpty());
}

void UnitTests::paymentReference_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("expected");
    // The details are a loose, unquoted dump of the answer. The reference is taken only from the
    // data member, and here the status and message members around it are skipped.
    QTest::newRow("verification answer")
        << "{status: true, message: Verification successful, data: {id: 1, reference: Tabc123, status: success}}"
        << "Tabc123";
    // The reference is the last member, ended by "}}" rather than a comma, and must still stop
    // before the braces.
    QTest::newRow("last member") << "{data: {status: success, reference: T9}}"
                                 << "T9";
    // The text "reference:" inside the message value does not count, and data has no reference
    // member, so the result is empty.
    QTest::newRow("inside another text is ignored") << "{message: see reference: Tfake, data: {status: success}}"
                                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void UnitTests::paymentReference()
{
    QFETCH(QString, details);
    QFETCH(QString, expected);
    QCOMPARE(referenceFromPaymentDetails(details), expected);
}

void UnitTests::shellQuoting()
{
    // The values cover a space, a single quote, "$", backticks, double quotes, a backslash and the
    // empty string: the characters the shell would otherwise expand or split on.
    const QStringList values = {"plain", "with space", "it's", "$HOME `x` \"q\" \\", ""};
    for (const QString &v : values) {
        QProcess sh;
        // The quoted text arrives as $1, and eval reparses it inside an assignment, so the value
        // survives only if shellQuote made it one shell word with no expansions. printf %s then
        // prints X without adding a newline, so the output can be compared exactly.
        sh.start("sh", {"-c", "eval \"X=$1\"; printf %s \"$X\"", "sh", shellQuote(v)});
        QVERIFY(sh.waitForFinished(5000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), v);
    }
}

void UnitTests::embeddedSettings()
{
    // The variable is cleared first so the first load sees only the embedded values, whose fixed
    // lengths and ports are checked below.
    qunsetenv("RUVO_LEGACY_KEY");
    Settings s;
    QString error;
    QVERIFY2(Settings::load(QString(), s, &error), qPrintable(error));
    QCOMPARE(s.legacyKey.size(), 21);
    QCOMPARE(s.booksToken.size(), 50);
    QVERIFY(!s.gatewaySecretKey.isEmpty());
    QCOMPARE(s.port, 8642);
    QCOMPARE(s.gatewayPort, 8643);

    // A value in the environment takes the place of the embedded legacy key. It is cleared again
    // afterwards so later tests and loads start from the embedded value.
    qputenv("RUVO_LEGACY_KEY", "from-the-environment!");
    QVERIFY(Settings::load(QString(), s, &error));
    QCOMPARE(s.legacyKey, QString("from-the-environment!"));
    qunsetenv("RUVO_LEGACY_KEY");

    // A path to a file that does not exist makes load report failure instead of falling back to
    // the embedded values.
    QVERIFY(!Settings::load("/no/such/file.ini", s, &error));

    // A file of its own is read as the client reads its settings: a comma is
    // part of the text (QSettings would make a list of it and read ""),
    // sections give "section/name", quotes around a value go.
    QTemporaryDir dir;
    QFile ini(dir.filePath("standin.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Top-level keys and keys in the [standin] section set fields. The port under [other] must not
    // override the 9001 read from [standin], and the blanks around "=" on the gateway line are
    // trimmed.
    ini.write("RUVO_LEGACY_KEY=key,with,commas\n"
              "RUVO_BOOKS_TOKEN=\"quoted token\"\n"
              "[standin]\n"
              "gateway_secret_key = sk, two parts\n"
              "port=9001\n"
              "[other]\n"
              "port=1\n");
    ini.close();
    QVERIFY2(Settings::load(ini.fileName(), s, &error), qPrintable(error));
    QCOMPARE(s.legacyKey, QString("key,with,commas"));
    QCOMPARE(s.booksToken, QString("quoted token"));
    QCOMPARE(s.gatewaySecretKey, QString("sk, two parts"));
    QCOMPARE(s.port, 9001);
}

void UnitTests::headEnd_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("end");
    // The result is the offset just after the blank line, where the body starts: 16 bytes for the
    // request line, 9 for Host and 2 for the empty line give 27.
    QTest::newRow("crlf") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n\r\nrest") << 27;
    // With LF line ends the same head ends at 15 + 8 + 1 = 24.
    QTest::newRow("lf only") << QByteArray("GET / HTTP/1.1\nHost: a\n\nrest") << 24;
    QTest::newRow("incomplete") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n") << -1;
    // Blank lines before any request line are skipped rather than taken as the end, so a buffer of
    // only blank lines has no end yet. In the next row the 2 leading bytes are skipped, and the
    // head still ends at 2 + 16 + 2 = 20.
    QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << -1;
    QTest::newRow("blank lines first") << QByteArray("\r\nGET / HTTP/1.1\r\n\r\n") << 20;
}

void UnitTests::headEnd()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, end);
    QCOMPARE(int(requestHeadEnd(buffer)), end);
}

void UnitTests::refusedHeads_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");
    const QByteArray host = "Host: 127.0.0.1\r\n";
    // Builds a valid GET request line and Host header, then the given header lines and the closing
    // blank line, so each row breaks exactly one rule.
    auto get
        = [&](const QByteArray &headers) { return "GET /api/users/auth/plans HTTP/1.1\r\n" + host + headers + "\r\n"; };
    QTest::newRow("header without colon") << get("NoColonHere\r\n") << 400;
    // The explicit length of 11 keeps the NUL byte, which a plain string literal would end at.
    QTest::newRow("NUL in a value") << get(QByteArray("X-A: a\0b\r\n", 11)) << 400;
    QTest::newRow("escape in a value") << get("X-A: a\x1b[2Jb\r\n") << 400;
    QTest::newRow("blank before colon") << get("X-A : b\r\n") << 400;
    QTest::newRow("empty name") << get(": b\r\n") << 400;
    QTest::newRow("folded line") << get("X-A: a\r\n  b\r\n") << 400;
    QTest::newRow("bad Content-Length") << get("Content-Length: 12x\r\n") << 400;
    QTest::newRow("negative Content-Length") << get("Content-Length: -1\r\n") << 400;
    QTest::newRow("two Content-Lengths") << get("Content-Length: 1\r\nContent-Length: 2\r\n") << 400;
    QTest::newRow("huge Content-Length") << get("Content-Length: 99999999999999999999\r\n") << 400;
    // Any Transfer-Encoding, even an empty one, is refused with 501 rather than 400. The next row
    // shows it is refused even when a Content-Length is also present.
    QTest::newRow("chunked") << get("Transfer-Encoding: chunked\r\n") << 501;
    // A body framed by one reading and not the other would hide a second request.
    QTest::newRow("empty Transfer-Encoding, then chunked, with a length")
        << get("Transfer-Encoding:\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n") << 501;
    QTest::newRow("empty Transfer-Encoding") << get("Transfer-Encoding: \r\n") << 501;
    // Control characters other than tab are refused in a value, even where they could pass as
    // blanks around a length.
    QTest::newRow("vertical tab before a length") << get("Content-Length: \v2\r\n") << 400;
    QTest::newRow("form feed after a value") << get("X-A: b\f\r\n") << 400;
    QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
    QTest::newRow("HTTP/0.9 style") << QByteArray("GET /\r\n\r\n") << 400;
    QTest::newRow("lower-case version") << QByteArray("GET / http/1.1\r\n\r\n") << 400;
    QTest::newRow("extra blank") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("unknown method") << QByteArray("BREW / HTTP/1.1\r\n\r\n") << 501;
    QTest::newRow("absolute target") << QByteArray("GET http://a/ HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("raw UTF-8 in target") << QByteArray("GET /كتاب HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("long request line") << "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n" << 414;
    // 101 extra header lines plus Host exceed the default header count and give 431, the same
    // status as a head too large in bytes.
    QTest::newRow("too many headers") << get(QByteArray("X-A: b\r\n").repeated(101)) << 431;
    QTest::newRow("too large head") << get("X-A: " + QByteArray(33 * 1024, 'b') + "\r\n") << 431;
}

void UnitTests::refusedHeads()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    // A default HttpLimits supplies the limits that the 414 and 431 rows exceed.
    const auto parsed = parseRequestHead(head, HttpLimits());
    QVERIFY(std::holds_alternative<HeadError>(parsed));
    QCOMPARE(std::get<HeadError>(parsed).status, status);
}

void UnitTests::hostNames_data()
{
    QTest::addColumn<QByteArray>("hostLines");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("status"); // 0: accepted
    // HTTP/1.1 requires exactly one non-empty Host header, while HTTP/1.0 may omit it.
    QTest::newRow("none") << QByteArray() << QByteArray("HTTP/1.1") << 400;
    QTest::newRow("none, HTTP/1.0") << QByteArray() << QByteArray("HTTP/1.0") << 0;
    QTest::newRow("two") << QByteArray("Host: 127.0.0.1\r\nHost: 127.0.0.1\r\n") << QByteArray("HTTP/1.1") << 400;
    QTest::newRow("empty") << QByteArray("Host: \r\n") << QByteArray("HTTP/1.1") << 400;
    QTest::newRow("another machine") << QByteArray("Host: evil.example\r\n") << QByteArray("HTTP/1.1") << 421;
    QTest::newRow("another machine, port")
        << QByteArray("Host: evil.example:8080\r\n") << QByteArray("HTTP/1.1") << 421;
    QTest::newRow("loopback as a prefix")
        << QByteArray("Host: 127.0.0.1.evil.example\r\n") << QByteArray("HTTP/1.1") << 421;
    QTest::newRow("port not a number") << QByteArray("Host: localhost:http\r\n") << QByteArray("HTTP/1.1") << 421;
    QTest::newRow("loopback") << QByteArray("Host: 127.0.0.1\r\n") << QByteArray("HTTP/1.1") << 0;
    QTest::newRow("loopback, port") << QByteArray("Host: 127.0.0.1:43087\r\n") << QByteArray("HTTP/1.1") << 0;
    QTest::newRow("localhost, any case") << QByteArray("Host: LocalHost:1\r\n") << QByteArray("HTTP/1.1") << 0;
    QTest::newRow("IPv6 loopback, port") << QByteArray("Host: [::1]:8080\r\n") << QByteArray("HTTP/1.1") << 0;
}

void UnitTests::hostNames()
{
    QFETCH(QByteArray, hostLines);
    QFETCH(QByteArray, version);
    QFETCH(int, status);
    const auto parsed = parseRequestHead("GET /dev/outbox " + version + "\r\n" + hostLines + "\r\n", HttpLimits());
    // An accepted row only checks that a RequestHead came back. A refused row calls
    // std::get<HeadError>, which throws if the head was accepted instead.
    if (status == 0)
        QVERIFY(std::holds_alternative<RequestHead>(parsed));
    else
        QCOMPARE(std::get<HeadError>(parsed).status, status);
}

void UnitTests::acceptedHead()
{
    // The header names are matched regardless of case, as content-length and the x-utf8 lookup
    // show. The X-Utf8 value carries non-ASCII bytes and a tab, which must pass unchanged.
    const QByteArray head = "POST /covers/%37.png?a=1 HTTP/1.1\r\nHost: localhost:8080\r\ncontent-length: 12\r\n"
                            "Expect: 100-continue\r\nConnection: Keep-Alive, close\r\nX-Utf8: \xd9\x83\t!\r\n\r\n";
    const auto parsed = parseRequestHead(head, HttpLimits());
    QVERIFY(std::holds_alternative<RequestHead>(parsed));
    const RequestHead h = std::get<RequestHead>(parsed);
    QCOMPARE(h.method, QByteArray("POST"));
    // %37 in the path is percent-decoded to "7", and the query is kept apart from the path.
    QCOMPARE(h.url.path(), QString("/covers/7.png"));
    QCOMPARE(h.url.query(), QString("a=1"));
    QCOMPARE(h.contentLength, qint64(12));
    QVERIFY(h.expectContinue);
    // "close" in the Connection list outweighs Keep-Alive in the same header.
    QVERIFY(!h.keepAlive);
    QCOMPARE(h.header("x-utf8"), QByteArray("\xd9\x83\t!"));

    // An HTTP/1.0 request with LF line ends is accepted, marked http10, and without a Connection
    // header does not stay open.
    const auto old = parseRequestHead("GET / HTTP/1.0\n\n", HttpLimits());
    QVERIFY(std::holds_alternative<RequestHead>(old));
    QVERIFY(!std::get<RequestHead>(old).keepAlive);
    QVERIFY(std::get<RequestHead>(old).http10);
}

void UnitTests::formReadersStopAtTheFieldLimit()
{
    // The 5010 pairs repeat just two keys, so the map holds two entries. The call must still
    // finish despite the many pairs.
    const QByteArray pairs = QByteArray("a=1&").repeated(10) + QByteArray("x=1&").repeated(5000);
    QCOMPARE(parseUrlEncoded(pairs).size(), 2);
    QByteArray multipart;
    for (int i = 0; i < kMaxFormFields + 50; ++i)
        multipart += "--b\r\nContent-Disposition: form-data; name=\"f" + QByteArray::number(i) + "\"\r\n\r\nv\r\n";
    multipart += "--b--\r\n";
    // Every part has a distinct name, yet only the first kMaxFormFields of the kMaxFormFields + 50
    // parts are kept.
    QCOMPARE(parseMultipart(multipart, "b").size(), kMaxFormFields);

    // JSON: refused by a scan before any parse once past the limit.
    const auto object = [](int members, const QByteArray &value) {
        QByteArray json = "{";
        for (int i = 0; i < members; ++i)
            json += (i ? ",\"m" : "\"m") + QByteArray::number(i) + "\":" + value;
        return json + "}";
    };
    // Exactly kMaxFormFields members still parse, while one more refuses the whole object. This
    // holds even when each extra value is an empty nested object.
    QVERIFY(readJsonObject(object(kMaxFormFields, "1")));
    QVERIFY(!readJsonObject(object(100000, "1")));
    QVERIFY(!readJsonObject(object(kMaxFormFields + 1, "{}")));
    // Colons inside texts (escaped quotes too) are not members.
    QCOMPARE(readJsonObject(object(3, "\"a:b\\\":c\"")).value_or(QJsonObject()).size(), 3);
    // A JSON body past the limit gives an empty map from readFormFields, not a partial one.
    QCOMPARE(readFormFields("application/json", object(100000, "1")).size(), 0);
}

// Generates a main() that runs every private slot of UnitTests without a GUI application.
QTEST_GUILESS_MAIN(UnitTests)
#include "tst_units.moc"
