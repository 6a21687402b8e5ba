// Every entry point of an outside address against the same list of addresses:
// what loads, what goes to the browser, what nothing opens.
#include "security/url_policy.h"

#include <QTest>

using UrlPolicy::Use;
using UrlPolicy::Verdict;

// Lets the two enums be used as QTest columns and read back with QFETCH.
Q_DECLARE_METATYPE(UrlPolicy::Use)
Q_DECLARE_METATYPE(UrlPolicy::Verdict)

namespace {
// Passed to check as the payment address: the payment-page use accepts only addresses that match
// it.
const QUrl gateway("https://pay.example");
// The page the window shows when each navigation row is checked, so a same-site move is measured
// against it.
const QUrl bookPage("https://books.example/b/1");
} // namespace

class TestUrlPolicy : public QObject
{
    Q_OBJECT
private slots:
    // Two tables. Each address row is checked for three uses, and each move row for two navigation
    // uses; every pair becomes its own named test row.
    void decides_data()
    {
        QTest::addColumn<Use>("use");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<Verdict>("verdict");
        // Short names keep the table rows readable.
        const Verdict allow = Verdict::Allow, browser = Verdict::OpenInBrowser, refuse = Verdict::Refuse;

        // One address with the verdict expected for each use. The rows show the rules: plain http
        // passes only for loopback hosts; any user info, a scheme other than http or https, a
        // missing host or an empty string is refused. For the payment page, a host differing from
        // the gateway only in letter case, or with the default port 443 written out, still
        // matches; another port does not.
        struct Row
        {
            const char *address;
            Verdict book, payment, cover;
        };
        // Addresses from an answer: books, the payment page, covers.
        const Row rows[] = {
            {"https://books.example/b/1", allow, refuse, allow},
            {"https://pay.example/pay/T1", allow, allow, allow},
            {"https://PAY.example:443/pay/T1", allow, allow, allow},
            {"https://pay.example:8443/pay", allow, refuse, allow},
            {"http://pay.example/pay", refuse, refuse, refuse},
            {"http://books.example/b/1", refuse, refuse, refuse},
            {"http://127.0.0.1:8080/b/1", allow, refuse, allow},
            {"http://localhost/b/1", allow, refuse, allow},
            {"https://user:pw@books.example/b", refuse, refuse, refuse},
            {"file:///etc/passwd", refuse, refuse, refuse},
            {"file:///root/", refuse, refuse, refuse},
            {"data:text/html,<form>card</form>", refuse, refuse, refuse},
            {"javascript:alert(1)", refuse, refuse, refuse},
            {"ruvo-x://evil/arg?--help", refuse, refuse, refuse},
            {"mailto:a@example.com?attach=/etc/passwd", refuse, refuse, refuse},
            {"ms-msdt:/id PCWDiagnostic", refuse, refuse, refuse},
            {"smb://host/share", refuse, refuse, refuse},
            {"https:///no-host", refuse, refuse, refuse},
            {"", refuse, refuse, refuse},
        };
        // Non-navigation uses take no click, so the clicked column is always false here.
        for (const Row &row : rows) {
            QTest::addRow("book %s", row.address) << Use::Book << row.address << false << row.book;
            QTest::addRow("payment page %s", row.address) << Use::PaymentPage << row.address << false << row.payment;
            QTest::addRow("cover %s", row.address) << Use::Cover << row.address << false << row.cover;
        }

        // A page of a book window (on books.example) going somewhere.
        struct Move
        {
            const char *address;
            bool clicked;
            Verdict book, payment;
        };
        // Moves from a book window: same-site moves and about:blank load. Another https site goes
        // to the browser when clicked and is refused when the page starts it. A payment window
        // lets any https or loopback address load, and both refuse plain http to another site and
        // every other scheme.
        const Move moves[] = {
            {"https://books.example/b/2", false, allow, allow},
            {"https://other.example/x", true, browser, allow},
            {"https://other.example/x", false, refuse, allow},
            {"https://bank.example/3ds", true, browser, allow},
            {"http://other.example/x", true, refuse, refuse},
            {"http://127.0.0.1:9/x", true, browser, allow},
            {"about:blank", false, allow, allow},
            {"file:///etc/passwd", true, refuse, refuse},
            {"data:text/html,x", true, refuse, refuse},
            {"ruvo-x://evil", true, refuse, refuse},
            {"mailto:a@example.com?attach=/etc/passwd", true, refuse, refuse},
            {"javascript:alert(1)", true, refuse, refuse},
        };
        for (const Move &move : moves) {
            // Only used to name the row, so clicked and unclicked rows for the same address stay
            // apart.
            const char *how = move.clicked ? "clicked" : "by the page";
            QTest::addRow("book window %s %s", how, move.address)
                << Use::BookNavigation << move.address << move.clicked << move.book;
            QTest::addRow("payment window %s %s", how, move.address)
                << Use::PaymentNavigation << move.address << move.clicked << move.payment;
        }
    }

    // Both navigation uses go through checkNavigation with the book page as the current page and
    // the row's click flag; every other use goes through check against the gateway.
    void decides()
    {
        QFETCH(Use, use);
        QFETCH(QString, address);
        QFETCH(bool, clicked);
        QFETCH(Verdict, verdict);
        // StrictMode stops QUrl from quietly correcting malformed input, so the policy sees the
        // address as written.
        const QUrl url(address, QUrl::StrictMode);
        if (use == Use::BookNavigation || use == Use::PaymentNavigation) {
            UrlPolicy::Navigation how;
            how.currentPage = bookPage;
            how.clicked = clicked;
            QCOMPARE(UrlPolicy::checkNavigation(use, url, how), verdict);
        } else {
            QCOMPARE(UrlPolicy::check(use, url, gateway), verdict);
        }
    }

    // The first page of a window, where its server redirects it, the window's
    // own history and a frame inside the page load wherever the web is; a later
    // redirect to another site is a navigation like any other.
    void windowNavigationsBeyondTheFirstPage()
    {
        const QUrl cdn("https://cdn.example/b");
        // A default Navigation has no current page: it is the window's first page, which loads
        // wherever it points.
        UrlPolicy::Navigation first;
        QCOMPARE(UrlPolicy::checkNavigation(Use::BookNavigation, cdn, first), Verdict::Allow);
        UrlPolicy::Navigation redirect;
        redirect.currentPage = bookPage;
        // A redirect of the first page is allowed off site, but the scheme rules still apply: a
        // local file is refused.
        redirect.redirectOfFirstPage = true;
        QCOMPARE(UrlPolicy::checkNavigation(Use::BookNavigation, cdn, redirect), Verdict::Allow);
        QCOMPARE(
            UrlPolicy::checkNavigation(Use::BookNavigation, QUrl("file:///etc/passwd"), redirect), Verdict::Refuse);
        // A later move by the page to another site is refused, and the same move clicked goes to
        // the browser.
        UrlPolicy::Navigation later;
        later.currentPage = bookPage;
        QCOMPARE(UrlPolicy::checkNavigation(Use::BookNavigation, cdn, later), Verdict::Refuse);
        later.clicked = true;
        QCOMPARE(UrlPolicy::checkNavigation(Use::BookNavigation, cdn, later), Verdict::OpenInBrowser);
        UrlPolicy::Navigation back;
        back.currentPage = bookPage;
        // Stepping through the window's own history loads even when it leaves the site.
        back.fromHistory = true;
        QCOMPARE(UrlPolicy::checkNavigation(Use::BookNavigation, cdn, back), Verdict::Allow);
        UrlPolicy::Navigation frame;
        frame.currentPage = bookPage;
        // A navigation outside the main frame loads anywhere on the web, but a custom scheme is
        // still refused.
        frame.mainFrame = false;
        QCOMPARE(
            UrlPolicy::checkNavigation(Use::BookNavigation, QUrl("https://video.example/e"), frame), Verdict::Allow);
        QCOMPARE(UrlPolicy::checkNavigation(Use::BookNavigation, QUrl("ruvo-x://evil"), frame), Verdict::Refuse);
    }

    // The About screen's contact actions come from the settings, which may be wrong.
    void contactLinksFromPlainValuesOnly_data()
    {
        // For phone numbers, a leading + and the digits are kept while blanks and dashes are
        // dropped; anything else, an empty value included, yields no link. For mail, only a single
        // address with a domain and no query makes a link.
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("link");
        QTest::newRow("phone") << true << "0599123456"
                               << "tel:0599123456";
        QTest::newRow("phone with + and groups") << true << "+970 599-123-456"
                                                 << "tel:+970599123456";
        QTest::newRow("phone with letters") << true << "0599;calc.exe"
                                            << "";
        QTest::newRow("phone as a url") << true << "https://evil.example"
                                        << "";
        QTest::newRow("phone empty") << true << ""
                                     << "";
        QTest::newRow("e-mail") << false << "support@ruvo.example"
                                << "mailto:support@ruvo.example";
        QTest::newRow("e-mail with attach") << false << "a@example.com?attach=/etc/passwd"
                                            << "";
        QTest::newRow("two recipients") << false << "a@example.com,b@example.com"
                                        << "";
        QTest::newRow("no domain") << false << "a@"
                                   << "";
        QTest::newRow("a url") << false << "file:///etc/passwd"
                               << "";
    }

    void contactLinksFromPlainValuesOnly()
    {
        QFETCH(bool, phone);
        QFETCH(QString, value);
        QFETCH(QString, link);
        // The result is compared as a string, so a refused value is expected as a QUrl whose text
        // is empty.
        const QUrl made = phone ? UrlPolicy::phoneLink(value) : UrlPolicy::mailLink(value);
        QCOMPARE(made.toString(), link);
    }
};

QTEST_GUILESS_MAIN(TestUrlPolicy)
#include "tst_url_policy.moc"
