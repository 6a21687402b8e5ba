#include "url_policy.h"

#include "settings/app_config.h"

#include <QRegularExpression>

namespace UrlPolicy {

namespace {

int defaultPort(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

bool isWebAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

Verdict check(Use use, const QUrl &url, const QUrl &gateway)
{
    switch (use) {
    case Use::Book:
    case Use::Cover:
        return isWebAddress(url) ? Verdict::Allow : Verdict::Refuse;
    case Use::PaymentPage:
        // The card form only on the configured gateway's own origin: the
        // window has no address bar, so a form elsewhere could pass for it.
        return isWebAddress(url) && isWebAddress(gateway) && sameOrigin(url, gateway) ? Verdict::Allow
                                                                                      : Verdict::Refuse;
    case Use::BookNavigation:
    case Use::PaymentNavigation:
        return checkNavigation(use, url, {});
    }
    return Verdict::Refuse;
}

Verdict checkNavigation(Use use, const QUrl &url, const Navigation &how)
{
    // A frame starts empty; nothing else but the web is ever loaded.
    if (url.toString() == QLatin1String("about:blank"))
        return Verdict::Allow;
    if (!isWebAddress(url))
        return Verdict::Refuse;
    if (use == Use::PaymentNavigation || !how.mainFrame)
        return Verdict::Allow; // card checks (3-D Secure) live on the banks' origins
    if (!how.currentPage.isValid() || how.currentPage.isEmpty() || sameOrigin(url, how.currentPage)
        || how.redirectOfFirstPage || how.fromHistory)
        return Verdict::Allow;
    // Another site: the book window stays the book's; the user's browser opens
    // it when the user asked for it, and a page alone cannot send it anywhere.
    return how.clicked ? Verdict::OpenInBrowser : Verdict::Refuse;
}

QUrl phoneLink(const QString &number)
{
    static const QRegularExpression phone(QStringLiteral("^\\+?[0-9]+([ -][0-9]+)*$"));
    if (number.size() > 32 || !phone.match(number).hasMatch())
        return {};
    QUrl link;
    link.setScheme(QStringLiteral("tel"));
    link.setPath(QString(number).remove(QLatin1Char(' ')).remove(QLatin1Char('-')));
    return link;
}

QUrl mailLink(const QString &address)
{
    // One address, no parameters (no "?attach=", no second recipient).
    static const QRegularExpression mail(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
    if (address.size() > 254 || !mail.match(address).hasMatch())
        return {};
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(address);
    return link;
}

} // namespace UrlPolicy
