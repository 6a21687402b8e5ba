#include "contact_links.h"

#include "logging/logging.h"
#include "security/url_policy.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// The settings are outside input too: only a plain number or address becomes a link.
void open(const QUrl &link, const QString &what)
{
    if (link.isEmpty()) {
        qCWarning(lcApp).noquote() << "contact link refused: the" << what << "in the settings is not a plain one";
        return;
    }
    if (!QDesktopServices::openUrl(link))
        qCWarning(lcApp).noquote() << "no program opens" << link.scheme() + QLatin1String(": links");
}

} // namespace

void ContactLinks::makePhoneCall(const QString &number)
{
    open(UrlPolicy::phoneLink(number), QStringLiteral("phone number"));
}

void ContactLinks::launchMail(const QString &address)
{
    if (address.isEmpty())
        return;
    open(UrlPolicy::mailLink(address), QStringLiteral("e-mail address"));
}
