#pragma once

#include <QList>
#include <QSslCertificate>

// Which servers the program believes: the system's certificate authorities,
// and one extra certificate only when the settings name one (the demo
// service's own, made on this machine). No certificate error is ever ignored.
namespace ServerTrust {

// Trusts `certificate` beside the system's authorities for every TLS
// connection made from now on (the service clients, the covers); a null
// certificate goes back to the system's authorities alone.
void setExtraCertificate(const QSslCertificate &certificate);

// For the web windows, whose engine keeps its own trust: whether a page's
// certificate, refused because no authority vouches for it, is exactly the
// extra certificate, in its time and made for host.
bool acceptsUnvouched(const QList<QSslCertificate> &chain, const QString &host);

} // namespace ServerTrust
