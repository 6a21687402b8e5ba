// Qt reads certificates and keys but cannot make them; OpenSSL's libcrypto
// (which Qt's own TLS backend uses on Linux) makes the pair here.
#include "tlsidentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#ifdef RUVO_STANDIN_HAS_OPENSSL
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#endif

namespace {

// The key and its certificate in one file, written at once, so that a stop
// in the middle can never leave one beside a stranger.
constexpr char kIdentityName[] = "standin-identity.pem";
// The certificate alone, for the client to trust.
constexpr char kCertificateName[] = "standin-certificate.pem";
// Small files of our own; anything longer is not one.
constexpr qint64 kMaxBytes = 64 * 1024;
// Browsers refuse a server certificate valid for longer than 398 days.
constexpr int kValidDays = 397;
// Made again this long before it runs out, so a running demo never meets the end.
constexpr int kRenewDays = 30;

// Written whole or not at all; with `permissions` set before the file appears.
bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool usable(const TlsIdentity &id)
{
    return !id.certificate.isNull() && !id.key.isNull()
        && id.certificate.expiryDate() > QDateTime::currentDateTimeUtc().addDays(kRenewDays);
}

#ifdef RUVO_STANDIN_HAS_OPENSSL
template<class T, void (*Free)(T *)> using Owned = std::unique_ptr<T, decltype([](T *p) { Free(p); })>;

QByteArray pem(int (*write)(BIO *, void *), void *object)
{
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    if (!bio || !write(bio.get(), object))
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

bool addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1);
}

bool make(QByteArray &certificatePem, QByteArray &keyPem)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> cert(X509_new());
    if (!key || !cert)
        return false;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return false;
    serial[0] &= 0x7f; // a positive number
    Owned<BIGNUM, BN_free> number(BN_bin2bn(serial, sizeof serial, nullptr));
    X509_NAME *name = X509_get_subject_name(cert.get());
    const auto *commonName = reinterpret_cast<const unsigned char *>("RUVO demo stand-in (this machine only)");
    const bool ok = number && X509_set_version(cert.get(), X509_VERSION_3)
        && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(cert.get()))
        && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
        && X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(kValidDays) * 24 * 3600)
        && X509_set_pubkey(cert.get(), key.get())
        && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, commonName, -1, -1, 0)
        && X509_set_issuer_name(cert.get(), name)
        && addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE")
        && addExtension(cert.get(), NID_key_usage, "critical,digitalSignature")
        && addExtension(cert.get(), NID_ext_key_usage, "serverAuth")
        && addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
        && addExtension(cert.get(), NID_subject_key_identifier, "hash")
        && X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!ok)
        return false;
    certificatePem = pem([](BIO *b, void *c) { return PEM_write_bio_X509(b, static_cast<X509 *>(c)); }, cert.get());
    keyPem = pem(
        [](BIO *b, void *k) {
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY *>(k), nullptr, nullptr, 0, nullptr, nullptr);
        },
        key.get());
    return !certificatePem.isEmpty() && !keyPem.isEmpty();
}
#endif

TlsIdentity read(const QString &folder)
{
    TlsIdentity id;
    QFile file(QDir(folder).filePath(QLatin1String(kIdentityName)));
    if (!file.open(QIODevice::ReadOnly))
        return id;
    const QByteArray pem = file.read(kMaxBytes);
    id.certificate = QSslCertificate(pem, QSsl::Pem);
    id.key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    id.certificateFile = QDir(folder).absoluteFilePath(QLatin1String(kCertificateName));
    return id;
}

// The public half where the client reads it, rewritten when it differs.
bool publishCertificate(const TlsIdentity &id, QString *error)
{
    const QByteArray pem = id.certificate.toPem();
    QFile current(id.certificateFile);
    if (current.open(QIODevice::ReadOnly) && current.read(kMaxBytes) == pem)
        return true;
    current.close();
    return writeFile(
        id.certificateFile, pem, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, error);
}

} // namespace

bool TlsIdentity::canMake()
{
#ifdef RUVO_STANDIN_HAS_OPENSSL
    return true;
#else
    return false;
#endif
}

bool TlsIdentity::loadOrMake(const QString &folder, TlsIdentity &out, QString *error)
{
    out = read(folder);
    if (usable(out))
        return publishCertificate(out, error);
#ifdef RUVO_STANDIN_HAS_OPENSSL
    QByteArray certificatePem;
    QByteArray keyPem;
    if (!QDir().mkpath(folder) || !make(certificatePem, keyPem)) {
        if (error)
            *error = QStringLiteral("cannot make a TLS certificate in %1").arg(folder);
        return false;
    }
    if (!writeFile(QDir(folder).filePath(QLatin1String(kIdentityName)), keyPem + certificatePem,
            QFile::ReadOwner | QFile::WriteOwner, error))
        return false;
    out = read(folder);
    if (usable(out))
        return publishCertificate(out, error);
    if (error)
        *error = QStringLiteral("the TLS certificate made in %1 cannot be read back").arg(folder);
    return false;
#else
    if (error)
        *error = QStringLiteral("this build of ruvo-standin cannot make a TLS certificate (built without OpenSSL)");
    return false;
#endif
}
