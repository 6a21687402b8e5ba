#include "server_trust.h"

#include <QDateTime>
#include <QSslConfiguration>

namespace {

QSslCertificate g_extra;

const QSslConfiguration &systemDefault()
{
    static const QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    return configuration;
}

} // namespace

namespace ServerTrust {

void setExtraCertificate(const QSslCertificate &certificate)
{
    QSslConfiguration configuration = systemDefault(); // read before the first change
    g_extra = certificate;
    if (!certificate.isNull()) {
        // A list of authorities set by hand replaces the system's (loaded on
        // demand until then), so they are read here and kept.
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        authorities.append(configuration.caCertificates());
        authorities.append(certificate);
        configuration.setCaCertificates(authorities);
    }
    QSslConfiguration::setDefaultConfiguration(configuration);
}

bool acceptsUnvouched(const QList<QSslCertificate> &chain, const QString &host)
{
    if (g_extra.isNull() || chain.isEmpty() || chain.constFirst() != g_extra)
        return false;
    // The engine names one error of several: the certificate must still be in
    // its time and made for this host.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (now < g_extra.effectiveDate() || now > g_extra.expiryDate())
        return false;
    const auto names = g_extra.subjectAlternativeNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if ((it.key() == QSsl::DnsEntry || it.key() == QSsl::IpAddressEntry)
            && it.value().compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace ServerTrust
