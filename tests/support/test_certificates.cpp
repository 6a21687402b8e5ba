#include "test_certificates.h"

#include <QFile>

namespace TestCertificates {

QByteArray file(const QString &fileName)
{
    QFile f(qEnvironmentVariable("RUVO_TEST_DATA") + QStringLiteral("/tls/") + fileName);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("the test certificate file %s is missing from RUVO_TEST_DATA/tls", qPrintable(fileName));
    return f.readAll();
}

QSslCertificate certificate(const QString &name)
{
    return QSslCertificate(file(name + QStringLiteral(".crt")));
}

QSslKey key(const QString &name)
{
    const QByteArray pem = file(name + QStringLiteral(".key"));
    const QSslKey rsa(pem, QSsl::Rsa);
    return rsa.isNull() ? QSslKey(pem, QSsl::Ec) : rsa;
}

} // namespace TestCertificates
