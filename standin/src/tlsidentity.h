#pragma once
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The stand-in's own TLS identity: a self-signed certificate for 127.0.0.1
// and localhost with its key, made at first start in the data folder and
// made again when it runs out. It is never committed nor shared: each
// machine's stand-in has its own, and its client trusts exactly that one.
struct TlsIdentity
{
    QSslCertificate certificate;
    QSslKey key;
    QString certificateFile; // what the client is told to trust

    // Reads the identity kept in `folder`, or makes a new one there.
    // Returns false with `error` set when neither can be done.
    static bool loadOrMake(const QString &folder, TlsIdentity &out, QString *error);
    // False when this build cannot make certificates (no OpenSSL).
    static bool canMake();
};
