#pragma once

#include <QNetworkAccessManager>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlNetworkAccessManagerFactory>

// The QML engine's own network access: a request for anything but a web
// address (UrlPolicy::isWebAddress) gets an error reply at once and never
// reaches the network or the disk. The program's resources (qrc:) and the
// image providers (image:) never go through it.
class QmlNetworkGuard : public QQmlNetworkAccessManagerFactory
{
public:
    // Called by the engine on any of its threads.
    QNetworkAccessManager *create(QObject *parent) override;
};

class GuardedNetworkAccessManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

// Addresses given to QML properties (a picture's source, a loader's): Qt reads
// a local file itself, without the network manager, so a file: address (and
// any other that is not the program's, an image provider's or the web) is
// made empty here, before anything loads it.
class QmlSourceGuard : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override;
    static bool allows(const QUrl &url);
};
