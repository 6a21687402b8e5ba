#include "qml_network_guard.h"

#include "logging/logging.h"
#include "security/url_policy.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

// Finished as it is made: refused, with nothing to read.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly);
        setError(ContentAccessDenied, QStringLiteral("not a web address"));
        setFinished(true);
        // Whoever asked connects after this returns.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }
    void abort() override { }
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

QNetworkAccessManager *QmlNetworkGuard::create(QObject *parent)
{
    auto *manager = new GuardedNetworkAccessManager(parent);
    // Qt follows a redirect inside its HTTP layer, without coming back here.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

QNetworkReply *GuardedNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    if (UrlPolicy::isWebAddress(request.url()))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // An empty address is one QmlSourceGuard dropped, and said so.
    if (!request.url().isEmpty()) {
        qCWarning(lcApp).noquote() << "QML asked for an address that is not on the web; refused:"
                                   << Mask::url(request.url());
    }
    return new RefusedReply(op, request, this);
}

bool QmlSourceGuard::allows(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isEmpty() || scheme == QLatin1String("qrc") || scheme == QLatin1String("image")
        || url.toString() == QLatin1String("about:blank") || UrlPolicy::isWebAddress(url);
}

QUrl QmlSourceGuard::intercept(const QUrl &url, DataType type)
{
    // The program's own QML, scripts and qmldir files come from its resources
    // and from Qt's; they are not addresses from outside.
    if (type != UrlString || allows(url))
        return url;
    qCWarning(lcApp).noquote() << "a QML property was given an address that is not on the web; dropped:"
                               << Mask::url(url);
    return QUrl();
}
