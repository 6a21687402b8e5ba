#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The test certificates in RUVO_TEST_DATA/tls: <name>.crt and <name>.key,
// self-signed server certificates for 127.0.0.1 and localhost. A missing
// file stops the test program: without it no TLS test means anything.
namespace TestCertificates {

QByteArray file(const QString &fileName);
QSslCertificate certificate(const QString &name = QStringLiteral("self-signed"));
QSslKey key(const QString &name = QStringLiteral("self-signed")); // RSA or EC

} // namespace TestCertificates
