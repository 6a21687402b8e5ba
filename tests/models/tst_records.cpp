/*
 * Tests strict JSON reading and writing of the answer records. readRecord<T> turns bytes into
 * either a record T or a ReadError whose text starts with the path of the member at fault, and
 * each record's toJson writes it back with its keys in a fixed order. Fixtures come from the
 * directory named in RUVO_TEST_DATA. The tests change a fixture by one text replacement and check
 * the failure path, and they probe integer forms, repeated keys, partly read lists, null versus
 * missing members, and page text stripped of markup.
 */
#include "models/about_models.h"
#include "models/account_models.h"
#include "models/catalogue_models.h"
#include "models/coupon_models.h"
#include "models/lahza_models.h"
#include "models/plan_models.h"

#include <QFile>
#include <QTest>

#include <functional>

namespace {

// Returns the ReadError's text when the result holds one, and an empty string after a successful
// read. Throughout this file, empty means success.
template<class T> QString failureOf(const ReadResult<T> &result)
{
    const auto *error = std::get_if<ReadError>(&result);
    return error ? error->toString() : QString();
}

// A missing or unreadable fixture stops the whole run through qFatal instead of failing a single
// row.
QByteArray fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("RUVO_TEST_DATA") + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Returns the record from a successful read, and stops the run with the error text otherwise.
// Callers can therefore use the record without checking.
template<class T> T mustRead(const QByteArray &json)
{
    auto result = readRecord<T>(json);
    if (const auto *error = std::get_if<ReadError>(&result))
        qFatal("unexpected read failure: %s", qPrintable(error->toString()));
    // The error alternative has already been ruled out above, so std::get here cannot throw.
    return std::get<T>(std::move(result));
}

// Reads json as the named answer record; the failure text, or empty on success.
QString readFailure(const QString &record, const QByteArray &json)
{
    // QFETCH gives the record name only at run time, but readRecord needs the type at compile
    // time. This table, built on the first call, links each name to a reader.
    static const QHash<QString, std::function<QString(const QByteArray &)>> readers = {
        {"SignResponse", [](const QByteArray &j) { return failureOf(readRecord<SignResponse>(j)); }},
        {"ProfileResponse", [](const QByteArray &j) { return failureOf(readRecord<ProfileResponse>(j)); }},
        {"UserClassData", [](const QByteArray &j) { return failureOf(readRecord<UserClassData>(j)); }},
        {"ClassListData", [](const QByteArray &j) { return failureOf(readRecord<ClassListData>(j)); }},
        {"PlansResponse", [](const QByteArray &j) { return failureOf(readRecord<PlansResponse>(j)); }},
        {"CouponResponse", [](const QByteArray &j) { return failureOf(readRecord<CouponResponse>(j)); }},
        {"LahzaSettingsResponse", [](const QByteArray &j) { return failureOf(readRecord<LahzaSettingsResponse>(j)); }},
        {"AboutResponse", [](const QByteArray &j) { return failureOf(readRecord<AboutResponse>(j)); }},
    };
    // A name missing from the table gives an empty std::function, and calling it throws
    // std::bad_function_call. Every record column must therefore name one of the keys above.
    return readers.value(record)(json);
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void fixturesRead_data();
    void fixturesRead();
    void strictTypes_data();
    void strictTypes();
    void integerForms_data();
    void integerForms();
    void signInAnswer();
    void refusedRegistration();
    void userToJsonOrder();
    void catalogueWritesBackAsRead_data();
    void catalogueWritesBackAsRead();
    void classesAndTeachers();
    void plansAndPayment();
    void settingsAnswer();
    void pageTextIsBare_data();
    void pageTextIsBare();
};

void TestRecords::fixturesRead_data()
{
    // Each fixture must read without error as its record. These rows are the starting point that
    // strictTypes changes.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("record");
    QTest::newRow("sign-in") << "sign_in.json"
                             << "SignResponse";
    QTest::newRow("register refused") << "register_refused.json"
                                      << "SignResponse";
    QTest::newRow("profile") << "profile.json"
                             << "ProfileResponse";
    QTest::newRow("user books") << "list_user_books.json"
                                << "UserClassData";
    QTest::newRow("classes") << "list_classes.json"
                             << "ClassListData";
    QTest::newRow("plans") << "plans.json"
                           << "PlansResponse";
    QTest::newRow("pay") << "pay.json"
                         << "CouponResponse";
    QTest::newRow("settings") << "settings.json"
                              << "LahzaSettingsResponse";
    QTest::newRow("page") << "page.json"
                          << "AboutResponse";
}

void TestRecords::fixturesRead()
{
    QFETCH(QString, file);
    QFETCH(QString, record);
    QCOMPARE(readFailure(record, fixture(file)), QString());
}

// Each row changes one member of a fixture; the whole answer must then fail,
// naming the member at fault.
void TestRecords::strictTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("failure");

    // The integer 1 turned into the string "1" is refused. An integer member never accepts text,
    // even text made only of digits.
    QTest::newRow("active as text") << "profile.json"
                                    << "ProfileResponse"
                                    << "\"active\": 1"
                                    << "\"active\": \"1\""
                                    << "data.active: expected integer, got text";
    // The same change one level deeper reports the full path through data and user.
    QTest::newRow("nested active as text") << "sign_in.json"
                                           << "SignResponse"
                                           << "\"active\": 1"
                                           << "\"active\": \"1\""
                                           << "data.user.active: expected integer, got text";
    QTest::newRow("id as text") << "profile.json"
                                << "ProfileResponse"
                                << "\"id\": 42"
                                << "\"id\": \"42\""
                                << "data.id: expected integer, got text";
    QTest::newRow("success as text") << "profile.json"
                                     << "ProfileResponse"
                                     << "\"success\": true"
                                     << "\"success\": \"true\""
                                     << "success: expected boolean, got text";
    // Replacing the opening of user with an empty array plus a new key "x" keeps the document
    // valid: the original object now belongs to "x", so only the type of user is wrong.
    QTest::newRow("user not an object") << "sign_in.json"
                                        << "SignResponse"
                                        << "\"user\": {"
                                        << "\"user\": [], \"x\": {"
                                        << "data.user: expected object, got array";
    QTest::newRow("error list not an array") << "register_refused.json"
                                             << "SignResponse"
                                             << "\"username\": [\"The username has already been taken.\"]"
                                             << "\"username\": \"taken\""
                                             << "data.username: expected array, got text";
    // data is read both as the sign-in data and as the error lists. An email written as plain text
    // therefore fails the error-list reading, which expects an array.
    QTest::newRow("sign-in data with a plain email") << "sign_in.json"
                                                     << "SignResponse"
                                                     << "\"token_type\""
                                                     << "\"email\": \"a@b.c\", \"token_type\""
                                                     << "data.email: expected array, got text";
    // Book ids are text, so a number is refused. The path gives the list name and the element
    // index.
    QTest::newRow("book id as number") << "list_user_books.json"
                                       << "UserClassData"
                                       << "\"id\": \"11\""
                                       << "\"id\": 7"
                                       << "data.first[0].id: expected text, got integer";
    QTest::newRow("second book id as number") << "list_user_books.json"
                                              << "UserClassData"
                                              << "\"id\": \"21\""
                                              << "\"id\": 7"
                                              << "data.second[0].id: expected text, got integer";
    // Putting "x" in front of the first element moves the original book to index 1, so the failure
    // names index 0.
    QTest::newRow("book that is not an object") << "list_user_books.json"
                                                << "UserClassData"
                                                << "\"second\": ["
                                                << "\"second\": [\"x\", "
                                                << "data.second[0]: expected object, got text";
    QTest::newRow("books not an array") << "list_user_books.json"
                                        << "UserClassData"
                                        << "\"first\": ["
                                        << "\"first\": {}, \"x\": ["
                                        << "data.first: expected array, got object";
    QTest::newRow("data not an object") << "list_user_books.json"
                                        << "UserClassData"
                                        << "\"data\": {"
                                        << "\"data\": true, \"x\": {"
                                        << "data: expected object, got boolean";
    // The first "id": "4" in the fixture belongs to the second class, so the path names index 1.
    QTest::newRow("class id as number") << "list_classes.json"
                                        << "ClassListData"
                                        << "\"id\": \"4\""
                                        << "\"id\": 4"
                                        << "classes[1].id: expected text, got integer";
    QTest::newRow("teacher title as object") << "list_classes.json"
                                             << "ClassListData"
                                             << "\"title\": \"أ. سعاد\""
                                             << "\"title\": {}"
                                             << "teachers[0].title: expected text, got object";
    // 150.0 is refused even though its value is whole. The same goes for 15e1 in the next row. An
    // integer must be written without a fraction or an exponent.
    QTest::newRow("plan price with fraction")
        << "plans.json"
        << "PlansResponse"
        << "\"price\": 150"
        << "\"price\": 150.0"
        << "data[0].price: expected integer, got number with fraction or exponent";
    QTest::newRow("plan price with exponent")
        << "plans.json"
        << "PlansResponse"
        << "\"price\": 150"
        << "\"price\": 15e1"
        << "data[0].price: expected integer, got number with fraction or exponent";
    // A boolean member refuses 1. Numbers are never taken as true or false.
    QTest::newRow("plan is_active as number") << "plans.json"
                                              << "PlansResponse"
                                              << "\"is_active\": true"
                                              << "\"is_active\": 1"
                                              << "data[0].is_active: expected boolean, got integer";
    // Only the first match is replaced, and here it lies in the second plan, so the path names
    // data[1].
    QTest::newRow("plan name as number") << "plans.json"
                                         << "PlansResponse"
                                         << "\"name\": \"سنوي\""
                                         << "\"name\": 2"
                                         << "data[1].name: expected text, got integer";
    QTest::newRow("coupon value as number") << "pay.json"
                                            << "CouponResponse"
                                            << "\"value\": \"100\""
                                            << "\"value\": 100"
                                            << "data.value: expected text, got integer";
    QTest::newRow("order id as text") << "pay.json"
                                      << "CouponResponse"
                                      << "\"id\": 9031"
                                      << "\"id\": \"9031\""
                                      << "data.id: expected integer, got text";
    QTest::newRow("secret key as number") << "settings.json"
                                          << "LahzaSettingsResponse"
                                          << "\"secret_key\": \"sk_test_S3CR3T9x\""
                                          << "\"secret_key\": 5"
                                          << "data.secret_key: expected text, got integer";
    // As with user, the original string moves under a new key "x", so only the type of content is
    // at fault.
    QTest::newRow("page content as number") << "page.json"
                                            << "AboutResponse"
                                            << "\"content\": \""
                                            << "\"content\": 5, \"x\": \""
                                            << "page.content: expected text, got integer";
    // In the page record, active is text, unlike the integer active in the user records.
    QTest::newRow("page active as number") << "page.json"
                                           << "AboutResponse"
                                           << "\"active\": \"1\""
                                           << "\"active\": 1"
                                           << "page.active: expected text, got integer";
    // Both rows break the document itself. Only the "not JSON: " prefix is checked, so the
    // parser's own message after it is not fixed by the test.
    QTest::newRow("answer is an array") << "profile.json"
                                        << "ProfileResponse"
                                        << "{\"success\""
                                        << "[{\"success\""
                                        << "not JSON: ";
    QTest::newRow("not JSON") << "profile.json"
                              << "ProfileResponse"
                              << "{"
                              << "<html>"
                              << "not JSON: ";
}

void TestRecords::strictTypes()
{
    QFETCH(QString, file);
    QFETCH(QString, record);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, failure);
    // The fixture is decoded as UTF-8 so that from and to, which may hold Arabic text, match
    // character by character.
    const QString original = QString::fromUtf8(fixture(file));
    // Makes sure indexOf below never returns -1, so every row really changes the document.
    QVERIFY2(original.contains(from), "the row must change the fixture");
    QString changed = original;
    // Only the first occurrence is replaced, which is why the expected paths name the element
    // holding that first match.
    changed.replace(changed.indexOf(from), from.size(), to);
    const QString got = readFailure(record, changed.toUtf8());
    QVERIFY2(!got.isEmpty(), "the answer must not be read");
    // Checking only the start leaves the failure text free to carry more detail after the path and
    // reason.
    QVERIFY2(got.startsWith(failure), qPrintable(got));
}

void TestRecords::integerForms_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("active");
    QTest::newRow("integer") << QByteArray(R"({"data":{"active":5}})") << true << qint64(5);
    QTest::newRow("negative") << QByteArray(R"({"data":{"active":-3}})") << true << qint64(-3);
    // The largest qint64 is read exactly. One more, in the too-large row, is refused rather than
    // wrapped or rounded.
    QTest::newRow("largest") << QByteArray(R"({"data":{"active":9223372036854775807}})") << true
                             << std::numeric_limits<qint64>::max();
    // 5.0 and 5e0 are refused even though they equal 5.
    QTest::newRow("fraction zero") << QByteArray(R"({"data":{"active":5.0}})") << false << qint64(0);
    QTest::newRow("exponent") << QByteArray(R"({"data":{"active":5e0}})") << false << qint64(0);
    QTest::newRow("fraction") << QByteArray(R"({"data":{"active":1.5}})") << false << qint64(0);
    QTest::newRow("too large") << QByteArray(R"({"data":{"active":9223372036854775808}})") << false << qint64(0);
    // A null member and a missing member both read as an empty active, which this test turns into
    // -1 through value_or.
    QTest::newRow("null is empty") << QByteArray(R"({"data":{"active":null}})") << true << qint64(-1);
    QTest::newRow("missing is empty") << QByteArray(R"({"data":{}})") << true << qint64(-1);
}

void TestRecords::integerForms()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(qint64, active);
    const auto result = readRecord<ProfileResponse>(json);
    QCOMPARE(std::holds_alternative<ProfileResponse>(result), readable);
    if (!readable)
        return;
    // Every readable row has a data object, so data can be dereferenced here.
    const User user = *std::get<ProfileResponse>(result).data;
    QCOMPARE(user.active.value_or(-1), active);
    // isActive holds only when active is exactly 1. For 5, -3, the largest value and an empty
    // active it is false.
    QCOMPARE(user.isActive(), active == 1);
}

void TestRecords::signInAnswer()
{
    const auto answer = mustRead<SignResponse>(fixture("sign_in.json"));
    QCOMPARE(answer.success, true);
    QVERIFY(answer.data);
    QCOMPARE(answer.data->accessToken, QStringLiteral("tok-4f9a1c2e7b3d"));
    QCOMPARE(answer.data->expiresIn, 3600);
    QCOMPARE(answer.data->user->id, 42);
    QVERIFY(answer.data->user->isActive());
    QCOMPARE(answer.data->user->name, QStringLiteral("سارة"));
    QVERIFY(!answer.data->user->phone); // null
    QVERIFY(!answer.data->user->info); // missing
    // "data" is also read as the error lists, all absent here.
    QVERIFY(answer.errors);
    QVERIFY(!answer.errors->username && !answer.errors->mobile && !answer.errors->email && !answer.errors->phone);

    // A repeated key gives its first value, to both readings of "data".
    const auto twice = mustRead<SignResponse>(
        R"({"data":{"access_token":"a","email":["first"]},"data":{"access_token":"b","email":["second"]}})");
    QCOMPARE(twice.data->accessToken, QStringLiteral("a"));
    QCOMPARE(std::get<QString>(twice.errors->email->first()), QStringLiteral("first"));

    // First wherever it stands, whatever was read before it.
    const auto placed = mustRead<ProfileResponse>(R"({"data":{"active":0,"id":1,"active":1}})");
    // The id after the first active is still read, and the later "active": 1 is ignored, so active
    // stays 0.
    QCOMPARE(placed.data->id, 1);
    QCOMPARE(placed.data->active, 0);

    // A faulty element fails the list; only the elements before it are kept.
    const auto document = JsonDocument::parse(R"({"classes":[{"id":"1","title":"a"},{"id":7},{"id":"3"}]})");
    JsonReader reader(*document);
    const auto classes = reader.objects<SchoolClass>("classes");
    // The reader records the failure and still returns the list read so far. {"id":7} stops it, so
    // the later valid {"id":"3"} is left out and the size is 1.
    QVERIFY(reader.failed());
    QCOMPARE(reader.error()->path, QStringLiteral("classes[1].id"));
    QCOMPARE(classes->size(), 1);
    QCOMPARE(classes->first().id, QStringLiteral("1"));

    const auto bare = mustRead<SignResponse>(R"({"success":false,"message":"no"})");
    // With no data member, both readings of data are absent, while message is still read.
    QVERIFY(!bare.data && !bare.errors);
    QCOMPARE(bare.message, QStringLiteral("no"));
}

void TestRecords::refusedRegistration()
{
    const auto answer = mustRead<SignResponse>(fixture("register_refused.json"));
    QCOMPARE(answer.success, false);
    QVERIFY(answer.data);
    // In the refused answer, data holds only error lists, so every sign-in member of data is
    // absent.
    QVERIFY(!answer.data->accessToken && !answer.data->tokenType && !answer.data->expiresIn && !answer.data->user);
    const RegistrationErrors &errors = *answer.errors;
    QCOMPARE(std::get<QString>(errors.username->first()), QStringLiteral("The username has already been taken."));
    // The email list carries two messages, and both are kept.
    QCOMPARE(errors.email->size(), 2);
    QVERIFY(!errors.phone);
    // A number among the messages fails only when it is taken.
    const auto mobile = errors.mobile->first();
    QVERIFY(std::holds_alternative<ReadError>(mobile));
    // The rest of the answer still reads through mustRead. Each list element holds either its text
    // or its own ReadError with the element's path.
    QCOMPARE(std::get<ReadError>(mobile).toString(), QStringLiteral("data.mobile[0]: expected text, got integer"));
}

void TestRecords::userToJsonOrder()
{
    const auto profile = mustRead<ProfileResponse>(fixture("profile.json"));
    // toJson writes the user's members in a fixed order and writes null for each absent one, such
    // as token and info here.
    QCOMPARE(profile.data->toJson(),
        QByteArray(R"({"id":42,"active":1,"token":null,"info":null,"username":"sara","name":"سارة",)"
                   R"("email":"sara@example.org","mobile":null,"phone":null,"city":null,"add_date":"2024-09-01"})"));
    // What is written can be read back to the same user.
    const QByteArray again = mustRead<ProfileResponse>("{\"data\":" + profile.data->toJson() + "}").data->toJson();
    QCOMPARE(again, profile.data->toJson());
}

void TestRecords::catalogueWritesBackAsRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("empty first") << QByteArray(R"({"status":"success","data":{"first":[]}})")
                                 << QByteArray(R"({"status":"success","data":{"first":[]}})");
    // A null data member is left out of the output, while status is always written, as null in the
    // "nothing" row.
    QTest::newRow("null data") << QByteArray(R"({"status":"success","data":null})")
                               << QByteArray(R"({"status":"success"})");
    QTest::newRow("nothing") << QByteArray("{}") << QByteArray(R"({"status":null})");
    // Each book is written with all seven of its keys, absent ones as null. A null list such as
    // first is left out.
    QTest::newRow("book with only url")
        << QByteArray(R"({"status":"success","data":{"second":[{"url":"u"}],"first":null}})")
        << QByteArray(
               R"({"status":"success","data":{"second":[{"id":null,"url":"u","name":null,"title":null,"class":null,"semeter":null,"img":null}]}})");
    QTest::newRow("fixture, order kept, extra keys dropped")
        << fixture("list_user_books.json")
        << QByteArray(
               R"({"status":"success","data":{"first":[)"
               R"({"id":"11","url":"https://books.example.org/b/11","name":"الرياضيات","title":"رياضيات ١","class":"3","semeter":"1","img":"https://books.example.org/c/11.png"},)"
               R"({"id":null,"url":"https://books.example.org/b/12","name":null,"title":null,"class":null,"semeter":null,"img":null}],)"
               R"("second":[{"id":"21","url":"https://books.example.org/b/21","name":"العلوم","title":null,"class":"3","semeter":"2","img":""}]}})");
    // The quote, the backslash, the newline and the control character U+0001 are written back with
    // the same escapes they were read with.
    QTest::newRow("escapes") << QByteArray(R"({"status":"a\"b\\c\nd\u0001"})")
                             << QByteArray(R"({"status":"a\"b\\c\nd\u0001"})");
}

void TestRecords::catalogueWritesBackAsRead()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, written);
    QCOMPARE(mustRead<UserClassData>(json).toJson(), written);
}

void TestRecords::classesAndTeachers()
{
    const auto answer = mustRead<ClassListData>(fixture("list_classes.json"));
    QCOMPARE(answer.classes->size(), 2);
    QCOMPARE(answer.classes->at(0).title, QStringLiteral("الصف الثالث"));
    // A class without a title reads as absent and is written with "title": null.
    QVERIFY(!answer.classes->at(1).title);
    QCOMPARE(answer.classes->at(1).toJson(), QByteArray(R"({"id":"4","title":null})"));
    QCOMPARE(answer.teachers->at(0).toJson(), QByteArray(R"({"id":"9","title":"أ. سعاد"})"));
    // An empty array gives a present but empty list, while a null teachers member is absent.
    const auto empty = mustRead<ClassListData>(R"({"status":"success","classes":[],"teachers":null})");
    QVERIFY(empty.classes && empty.classes->isEmpty());
    QVERIFY(!empty.teachers);
}

void TestRecords::plansAndPayment()
{
    const auto plans = mustRead<PlansResponse>(fixture("plans.json"));
    QCOMPARE(plans.data->size(), 2);
    const Plan &first = plans.data->at(0);
    QCOMPARE(first.price, 150);
    QCOMPARE(first.isActive, true);
    QCOMPARE(first.invoiceInterval, QStringLiteral("month"));
    QVERIFY(!first.deletedAt);
    const Plan &second = plans.data->at(1);
    QCOMPARE(second.id, 2);
    // The second plan has neither price nor description, and both are read as absent rather than
    // as zero or empty text.
    QVERIFY(!second.price && !second.description);
    // The written plans start with success and then data, and each plan starts with id and then
    // tag.
    QVERIFY(mustRead<PlansResponse>(fixture("plans.json"))
                .toJson()
                .startsWith(R"({"success":true,"data":[{"id":1,"tag":"monthly")"));
    // A failed answer without data leaves data absent, and the same holds for the coupon answer
    // below.
    QVERIFY(!mustRead<PlansResponse>(R"({"success":false,"message":"x"})").data);

    const auto pay = mustRead<CouponResponse>(fixture("pay.json"));
    QCOMPARE(pay.data->id, 9031);
    QCOMPARE(pay.data->value, QStringLiteral("100"));
    QCOMPARE(pay.data->redeemerId, QStringLiteral("42"));
    QVERIFY(!mustRead<CouponResponse>(R"({"success":true})").data);
}

void TestRecords::settingsAnswer()
{
    const auto settings = mustRead<LahzaSettingsResponse>(fixture("settings.json"));
    QCOMPARE(settings.data->secretKey, QStringLiteral("sk_test_S3CR3T9x"));
    // The answer is written with success, message and data, and inside data the public key comes
    // before the secret key.
    QCOMPARE(settings.toJson(),
        QByteArray(
            R"({"success":true,"message":"settings","data":{"public_key":"pk_test_PUBLIC01","secret_key":"sk_test_S3CR3T9x"}})"));
}

void TestRecords::pageTextIsBare_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("escaped markup") << "&lt;p&gt;منصة &lt;b&gt;رُوڤو&lt;/b&gt; التعليمية&lt;/p&gt;"
                                    << "منصة رُوڤو التعليمية";
    QTest::newRow("markup") << "<div><p>Hello <i>there</i></p></div>"
                            << "Hello there";
    QTest::newRow("plain text") << "Just words, no markup."
                                << "Just words, no markup.";
    // The text is decoded twice: "&amp;amp;" first becomes "&amp;" and then "&".
    QTest::newRow("references twice") << "Tom &amp;amp; Jerry"
                                      << "Tom & Jerry";
    // Decoding turns the escaped script tags into markup, and stripping them leaves the script's
    // text as plain words.
    QTest::newRow("escaped script stays text") << "&lt;script&gt;alert(1)&lt;/script&gt;ok"
                                               << "alert(1)ok";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRecords::pageTextIsBare()
{
    QFETCH(QString, content);
    QFETCH(QString, text);
    // The title is given as markup too, and it is expected back as its bare text.
    QByteArray json = R"({"status":"success","page":{"title":"<h1>About</h1>","content":)";
    QByteArray quoted;
    // appendString quotes and escapes content as a JSON string, so ampersands, quotes and Arabic
    // text arrive unchanged.
    JsonObjectWriter::appendString(quoted, content);
    json += quoted + "}}";
    const auto about = mustRead<AboutResponse>(json);
    QCOMPARE(about.page->content, text);
    QCOMPARE(about.page->title, QStringLiteral("About"));
    // The page has no image key, so image is read as absent.
    QVERIFY(!about.page->image);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
