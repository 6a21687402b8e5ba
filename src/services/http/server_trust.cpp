#include "server_trust.h"

#include <QDateTime>
#include <QSslConfiguration>

namespace {

// Made on first use, not at load: a certificate starts the TLS backend,
// which must not happen before the application object exists.
QSslCertificate &extra()
{
    static QSslCertificate certificate;
    return certificate;
}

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
    extra() = certificate;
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
    if (extra().isNull() || chain.isEmpty() || chain.constFirst() != extra())
        return false;
    // The engine names one error of several: the certificate must still be in
    // its time and made for this host.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (now < extra().effectiveDate() || now > extra().expiryDate())
        return false;
    const auto names = extra().subjectAlternativeNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if ((it.key() == QSsl::DnsEntry || it.key() == QSsl::IpAddressEntry)
            && it.value().compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace ServerTrust
