/*
 * Opens phone, mail and other links in the system's handler through QDesktopServices; a failure is
 * only logged.
 */
#include "contact_links.h"

#include "utils/logging.h"

#include <QDesktopServices>
#include <QUrl>

void ContactLinks::makePhoneCall(const QString &number)
{
    QUrl link;
    link.setScheme(QStringLiteral("tel"));
    // The number goes in as the path, so "+123" becomes tel:+123, with no host part.
    link.setPath(number);
    if (!QDesktopServices::openUrl(link))
        diag(QStringLiteral("Could not launch "), link.toString());
}

void ContactLinks::launchMail(const QString &address)
{
    if (address.isEmpty())
        return;
    commonLaunchUrl(QStringLiteral("mailto:") + address);
}

void ContactLinks::commonLaunchUrl(const QString &url)
{
    // Strict parsing rejects an address with invalid characters instead of repairing it.
    const QUrl link(url, QUrl::StrictMode);
    if (!link.isValid()) {
        // The desktop has no native toast; the log keeps the reason.
        qCWarning(lcApp).noquote() << "Invalid URL: " + url;
        return;
    }
    QDesktopServices::openUrl(link);
}
