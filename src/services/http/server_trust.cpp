#include "server_trust.h"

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

bool acceptsUnvouched(const QList<QSslCertificate> &chain)
{
    return !g_extra.isNull() && !chain.isEmpty() && chain.constFirst() == g_extra;
}

} // namespace ServerTrust
