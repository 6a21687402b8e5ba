#pragma once

#include <QString>
#include <QUrl>

// The one place that decides what the client does with an address that came
// from outside (a service's answer, a page, the settings). Every address is
// loaded or opened only after it has passed here.
namespace UrlPolicy {

enum class Use {
    Book, // a book card's "url", opened in a book window
    PaymentPage, // the gateway's authorization address, opened in the payment window
    Cover, // a picture of a card, fetched by the image cache
    BookNavigation, // a page of a book window going somewhere
    PaymentNavigation, // a page of the payment window going somewhere
};

enum class Verdict {
    Allow, // load it where it was asked for
    OpenInBrowser, // not here: the user's browser opens it
    Refuse, // nothing loads or opens it
};

// How a navigation inside a web window came about.
struct Navigation
{
    QUrl currentPage; // the main frame's address before it
    bool clicked = false; // the user clicked a link (or submitted a form)
    // A redirect while the window's first page (the address it was opened on)
    // is still loading: where that address's server sends it.
    bool redirectOfFirstPage = false;
    bool fromHistory = false; // back, forward or reload: a page already allowed
    bool mainFrame = true;
};

// https, or http on a loopback host; a host, no user name or password.
bool isWebAddress(const QUrl &url);

// gateway: the configured gateway's base address (PaymentPage only).
Verdict check(Use use, const QUrl &url, const QUrl &gateway = {});
// Book and payment window navigations (BookNavigation, PaymentNavigation).
Verdict checkNavigation(Use use, const QUrl &url, const Navigation &how);

// A phone number of the settings as a "tel:" link: digits, with one leading
// "+" and spaces or dashes between groups; empty when it is anything else.
QUrl phoneLink(const QString &number);
// An e-mail address of the settings as a "mailto:" link with nothing but the
// address; empty when it is not one plain address.
QUrl mailLink(const QString &address);

} // namespace UrlPolicy
