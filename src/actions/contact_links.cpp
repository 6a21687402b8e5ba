#include "contact_links.h"

#include "core/snacks.h"
#include "logging/logging.h"
#include "security/url_policy.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {

// The settings are outside input too: only a plain number or address becomes a link.
// Where no program takes the link (a desktop without a phone or mail program),
// the value goes to the clipboard and the user is told, with the value shown.
void open(const QUrl &link, const QString &what, const QString &value, const QString &noProgram)
{
    if (link.isEmpty()) {
        qCWarning(lcApp).noquote() << "contact link refused: the" << what << "in the settings is not a plain one";
        return;
    }
    if (QDesktopServices::openUrl(link))
        return;
    qCWarning(lcApp).noquote() << "no program opens" << link.scheme() + QLatin1String(": links");
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(value);
    Snacks::error(noProgram.arg(value));
}

} // namespace

void ContactLinks::makePhoneCall(const QString &number)
{
    open(UrlPolicy::phoneLink(number), QStringLiteral("phone number"), number.trimmed(),
        QStringLiteral("لا يوجد على هذا الجهاز برنامج للاتصال. نُسخ الرقم %1 لتتصل به من هاتفك."));
}

void ContactLinks::launchMail(const QString &address)
{
    if (address.isEmpty())
        return;
    open(UrlPolicy::mailLink(address), QStringLiteral("e-mail address"), address.trimmed(),
        QStringLiteral("لا يوجد على هذا الجهاز برنامج للبريد. نُسخ العنوان %1 لتراسلنا منه."));
}
