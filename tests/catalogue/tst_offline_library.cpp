// The library without the service, against the stand-in behind a proxy that
// can stop answering: what was seen once is shown from the account's offline
// copy under a banner, refreshed once the service is back, reopened from the
// continue-reading row, and gone with sign-out. A service down behind its
// front end (503, a connection closed without an answer) counts as out of
// reach too, also for an account that has just signed in with the code.
#include "client_scene.h"
#include "fault_proxy.h"
#include "standin_process.h"
#include "test_probe.h"

#include "actions/account_actions.h"
#include "controllers/auth_controller.h"
#include "controllers/email_code_controller.h"
#include "settings/app_folders.h"
#include "theme/fonts.h"
#include "webview/web_view_window.h"

#include <QAccessible>
#include <QDirIterator>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

QList<WebViewWindow *> bookWindows()
{
    return webWindows();
}

const QString kOffline = QStringLiteral("أنت غير متصل — آخر تحديث");
const QString kServiceDown = QStringLiteral("الخدمة غير متاحة حاليا — آخر تحديث");

} // namespace

class TestOfflineLibrary : public QObject
{
    Q_OBJECT

    StandinProcess standin;
    std::unique_ptr<FaultProxy> service;
    QTemporaryDir clientDir;
    std::unique_ptr<ClientScene> scene;
    QStringList openedBooks; // display texts, in the order opened
    QTemporaryDir codeDir; // an account signed in with the mailed code
    QStringList codeBooks; // what that account read, in the order opened

    AppConfig config(const QString &dataDir = {}) const
    {
        AppConfig c = standin.clientConfig(dataDir.isEmpty() ? clientDir.path() : dataDir);
        c.apiBaseUrl = service->url(QStringLiteral("/api/"));
        c.legacyUrl = service->url(QStringLiteral("/new-api/App.php"));
        c.contactUrl = service->url(QStringLiteral("/api/v1/contacts"));
        // A service that stops answering counts as out of reach after this
        // long: short for the test, long enough for a loaded machine.
        c.restTimeoutMs = 8000;
        c.legacyTimeoutMs = 8000;
        return c;
    }
    // A start as the user makes it: the splash, then wherever it leads.
    void start(const QString &screen = QStringLiteral("HomeScreen"), const QString &dataDir = {})
    {
        scene = std::make_unique<ClientScene>(config(dataDir));
        QVERIFY(scene->ready());
        scene->context().startUi();
        QVERIFY(scene->waitForScreen(screen, 20000));
    }
    void quit()
    {
        for (WebViewWindow *w : bookWindows())
            w->close();
        QTRY_VERIFY(bookWindows().isEmpty());
        scene.reset();
    }
    QQuickItem *windowItem(const QString &name) const { return scene->item(name, scene->window()->contentItem()); }
    QString bannerText() const
    {
        QQuickItem *banner = windowItem(QStringLiteral("offlineBanner"));
        return banner ? banner->property("text").toString() : QString();
    }
    QList<QQuickItem *> classCards() const { return scene->items(QStringLiteral("classCard")); }
    void openFirstSemester()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!classCards().isEmpty(), 10000);
        scene->tap(classCards().first());
        QVERIFY(scene->waitForScreen(QStringLiteral("SemesterScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("semesterCard0")), 10000);
        QTRY_COMPARE(scene->item(QStringLiteral("semesterCard0"))->opacity(), 1.0);
        scene->tap(scene->item(QStringLiteral("semesterCard0")));
        QVERIFY(scene->waitForScreen(QStringLiteral("ClassBooksScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->items(QStringLiteral("bookCard")).size() >= 2, 10000);
    }
    // From the home screen: the first two books of the first semester, back
    // home with both in the continue-reading row. Their names, in order opened.
    QStringList readTwoBooks()
    {
        QStringList names;
        openFirstSemester();
        const QList<QQuickItem *> cards = scene->items(QStringLiteral("bookCard"));
        for (int i : {0, 1}) {
            names.append(cards.at(i)->property("displayText").toString());
            scene->tap(cards.at(i));
            if (!QTest::qWaitFor([&] { return bookWindows().size() == i + 1; }, 10000))
                return {};
        }
        scene->navigator().back();
        scene->navigator().back();
        if (!scene->waitForScreen(QStringLiteral("HomeScreen"))
            || !QTest::qWaitFor(
                [&] {
                    return recentRow() == QStringList {names.at(1), names.at(0)};
                },
                5000))
            return {};
        return names;
    }
    QStringList recentRow() const
    {
        QStringList names;
        for (int i = 0; QQuickItem *card = scene->item(QStringLiteral("recentBook%1").arg(i)); ++i)
            names.append(card->property("book").toMap().value(QStringLiteral("displayText")).toString());
        return names;
    }
    // Files of the client that are not the web pages' own profile.
    QStringList filesHolding(const QByteArray &needle) const
    {
        QStringList out;
        const QString web = AppFolders::webProfile(AppConfig::current());
        QDirIterator it(clientDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!web.isEmpty() && path.startsWith(web))
                continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle))
                out.append(path);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(loadPackagedFonts());
        QAccessible::setActive(true);
        QVERIFY2(standin.start(), qPrintable(standin.error()));
        service = std::make_unique<FaultProxy>(QUrl(standin.setting(QStringLiteral("RUVO_API_BASE_URL"))));
        QVERIFY(standin.writeSignedInSession(clientDir.path(), QStringLiteral("active@example.com")));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            quit();
    }

    void firstVisitKeepsTheLibrary()
    {
        start();
        QVERIFY(bannerText().isEmpty());
        QVERIFY(!scene->item(QStringLiteral("recentBook0"))); // nothing read yet
        // Most recent first.
        openedBooks = readTwoBooks();
        QCOMPARE(openedBooks.size(), 2);
        quit();
    }

    void withoutTheServiceTheCopyStandsIn()
    {
        QVERIFY(!openedBooks.isEmpty()); // the first visit read two books
        service->setFault(FaultProxy::Fault::Refused);
        start(); // an active account opens its library from the copy
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bannerText().startsWith(kOffline), 15000);
        QVERIFY(!scene->item(QStringLiteral("classesMessage")));
        QCOMPARE(recentRow(), (QStringList {openedBooks.at(1), openedBooks.at(0)}));
        // As a screen reader meets them: an alert with the banner's text, buttons named by their book.
        QAccessibleInterface *banner
            = QAccessible::queryAccessibleInterface(windowItem(QStringLiteral("offlineBanner")));
        QVERIFY(banner);
        QCOMPARE(banner->role(), QAccessible::AlertMessage);
        QCOMPARE(banner->text(QAccessible::Name), bannerText());
        QAccessibleInterface *book = QAccessible::queryAccessibleInterface(scene->item(QStringLiteral("recentBook0")));
        QVERIFY(book);
        QCOMPARE(book->role(), QAccessible::Button);
        QCOMPARE(book->text(QAccessible::Name), QStringLiteral("تابع القراءة: ") + openedBooks.at(1));

        // The keyboard reaches the book read before last and opens it; it
        // moves to the front of the row, and the focus goes with it.
        QQuickItem *second = scene->item(QStringLiteral("recentBook1"));
        for (int i = 0; i < 40 && scene->window()->activeFocusItem() != second; ++i)
            QTest::keyClick(scene->window(), Qt::Key_Tab);
        QCOMPARE(scene->window()->activeFocusItem(), second);
        QTest::keyClick(scene->window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(bookWindows().size(), 1, 10000);
        QTRY_COMPARE(recentRow(), (QStringList {openedBooks.at(0), openedBooks.at(1)}));
        for (WebViewWindow *w : bookWindows())
            w->close();
        scene->window()->requestActivate(); // back from the book
        QTRY_VERIFY(scene->window()->isActive());
        QTRY_COMPARE(scene->window()->activeFocusItem(), scene->item(QStringLiteral("recentBook0")));

        // Semesters and books from the copy too.
        openFirstSemester();
        QVERIFY(bannerText().startsWith(kOffline));
        QCOMPARE(
            scene->items(QStringLiteral("bookCard")).first()->property("displayText").toString(), openedBooks.at(0));

        // The service comes back: the screens refresh by themselves, no restart.
        const int before = service->forwarded("/new-api/App.php");
        service->setFault(FaultProxy::Fault::None);
        QTRY_VERIFY_WITH_TIMEOUT(bannerText().isEmpty(), 30000);
        QVERIFY(service->forwarded("/new-api/App.php") > before);
        QVERIFY(!scene->items(QStringLiteral("bookCard")).isEmpty());
    }

    void f5AsksAgain()
    {
        QVERIFY(scene); // the road above got this far
        scene->window()->requestActivate(); // back from the book window
        QTRY_VERIFY(scene->window()->isActive());
        const int before = service->forwarded("/new-api/App.php");
        QTest::keyClick(scene->window(), Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(service->forwarded("/new-api/App.php") > before, 15000);
        QVERIFY(bannerText().isEmpty());
    }

    void aServiceThatHangsIsOutOfReachToo()
    {
        QVERIFY(scene);
        service->setFault(FaultProxy::Fault::Silence);
        // A screen asks once at a time: the F5 above may still be waiting for
        // its answer, so F5 is pressed until a request goes into the silence.
        const auto pressF5 = [this] {
            QTest::keyClick(scene->window(), Qt::Key_F5);
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pressF5() && bannerText().startsWith(kOffline), 40000);
        QVERIFY(!scene->items(QStringLiteral("bookCard")).isEmpty()); // the kept books stay
        service->setFault(FaultProxy::Fault::None);
        QTRY_VERIFY_WITH_TIMEOUT(bannerText().isEmpty(), 30000);
    }

    void signOutLeavesNothingForTheNextAccount()
    {
        QVERIFY(scene);
        const QString bookPath = QStringLiteral("/books/");
        QVERIFY(!filesHolding(bookPath.toUtf8()).isEmpty()); // the copy holds the books' addresses
        AccountActions::logOut();
        QVERIFY(scene->waitForScreen(QStringLiteral("EmailSignInScreen")));
        QTRY_VERIFY(!QFile::exists(scene->context().offlineCopy().filePath()));
        QTRY_COMPARE(filesHolding(bookPath.toUtf8()), QStringList());
        quit();

        // Another account on the same computer.
        QVERIFY(standin.writeSignedInSession(clientDir.path(), QStringLiteral("inactive@example.com")));
        start(QStringLiteral("PlansScreen"));
        QVERIFY(scene->context().offlineCopy().recentBooks().isEmpty());
        QVERIFY(!scene->context().offlineCopy().answer(QStringLiteral("classes")));
        QVERIFY(bannerText().isEmpty());
        quit();
    }

    // Signed in with the mailed code, as a user does: no start-up check has
    // read the profile, the sign-in's own answer is what is kept.
    void signedInWithTheCodeReadsTwoBooks()
    {
        service->setFault(FaultProxy::Fault::None);
        start(QStringLiteral("EmailSignInScreen"), codeDir.path());
        auto *signIn = scene->context().registry().find<AuthController>();
        QVERIFY(signIn);
        signIn->setEmail(QStringLiteral("active@example.com"));
        signIn->signIn();
        QVERIFY(scene->waitForScreen(QStringLiteral("EmailCodeScreen")));
        auto *code = scene->context().registry().find<EmailCodeController>();
        QVERIFY(code);
        code->setCode(standin.mailedCode(QStringLiteral("active@example.com")));
        code->verifyCode();
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen"), 15000));
        codeBooks = readTwoBooks();
        QCOMPARE(codeBooks.size(), 2);
        quit();
    }

    void startsWithoutTheService_data()
    {
        QTest::addColumn<FaultProxy::Fault>("fault");
        QTest::addColumn<QString>("banner");
        QTest::newRow("refused") << FaultProxy::Fault::Refused << kOffline;
        QTest::newRow("503 from the front end") << FaultProxy::Fault::Unavailable503 << kServiceDown;
        QTest::newRow("closed without an answer") << FaultProxy::Fault::DroppedAfterService << kServiceDown;
    }

    void startsWithoutTheService()
    {
        QFETCH(FaultProxy::Fault, fault);
        QFETCH(QString, banner);
        QCOMPARE(codeBooks.size(), 2); // the sign-in road above read two books
        service->setFault(fault);
        start(QStringLiteral("HomeScreen"), codeDir.path());
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bannerText().startsWith(banner), 15000);
        QVERIFY(!scene->item(QStringLiteral("classesMessage")));
        QCOMPARE(recentRow(), (QStringList {codeBooks.at(1), codeBooks.at(0)}));
        // Continue reading: the last book opens again.
        scene->tap(scene->item(QStringLiteral("recentBook0")));
        QTRY_COMPARE_WITH_TIMEOUT(bookWindows().size(), 1, 10000);
        // Back by itself once the service answers again.
        service->setFault(FaultProxy::Fault::None);
        QTRY_VERIFY_WITH_TIMEOUT(bannerText().isEmpty(), 30000);
        quit();
    }

    // Nothing kept yet: the splash says why and tries again by itself.
    void theSplashTriesAgainByItself()
    {
        QTemporaryDir fresh;
        QVERIFY(standin.writeSignedInSession(fresh.path(), QStringLiteral("active@example.com")));
        service->setFault(FaultProxy::Fault::Refused);
        scene = std::make_unique<ClientScene>(config(fresh.path()));
        QVERIFY(scene->ready());
        scene->context().startUi();
        QTRY_VERIFY_WITH_TIMEOUT(scene->item(QStringLiteral("splashRetry")), 20000);
        QCOMPARE(scene->navigator().topRoute(), QStringLiteral("/SplashScreen"));
        service->setFault(FaultProxy::Fault::None);
        QVERIFY(scene->waitForScreen(QStringLiteral("HomeScreen"), 30000)); // no one pressed the retry
        QTRY_COMPARE_WITH_TIMEOUT(classCards().size(), 7, 10000);
        quit();
    }
};

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestOfflineLibrary test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_offline_library.moc"
