#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSize>
#include <QThreadPool>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QNetworkReply;
class QQmlEngine;
class QJSEngine;

// The network image cache behind CachedImage: pictures are kept in memory
// decoded at the size they are shown, and on disk as downloaded, in the HTTP
// cache of the shared network manager (CoverDiskCache: 30 days, 200 files),
// so that a fresh cover is shown with no request at all and a stale one costs
// a 304 when unchanged. In memory, at most 48 MB of decoded pictures; at most
// 10 downloads (Qt opens at most 6 connections per host) and 2 decodings at a
// time. Only addresses UrlPolicy allows for covers are fetched. Decoding runs
// on worker threads; everything else on the UI thread.
class ImageCache : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CachedImages)
    QML_SINGLETON
public:
    static constexpr qint64 maxMemoryBytes = 48 * 1024 * 1024;
    static constexpr int maxDownloads = 10;
    // Decoding a large picture takes up to QImageReader's allocation limit for
    // a moment (PNG has no scaled decoding); two at a time bound that.
    static constexpr int maxDecodings = 2;

    using Done = std::function<void(const QImage &image, const QString &error)>;

    // Not made without an argument: QML would then make its own instead of
    // taking the app-wide one from create().
    explicit ImageCache(QObject *parent);
    ~ImageCache() override;

    // The picture at url, decoded for a box of size (see CoverDecoder; an
    // invalid size asks for none): from memory, else the HTTP cache or the network.
    // done runs later on the UI thread (never during the call) unless context is gone.
    void fetch(const QString &url, const QSize &size, QObject *context, Done done);

    // For CachedImage: is the picture for a box of this size in memory (shown
    // at once, without fade)? size is in device pixels, as the provider is asked.
    Q_INVOKABLE bool inMemory(const QString &url, const QSizeF &size = QSizeF()) const;
    // The image source for url; with radii, the picture comes at the requested
    // size with those corners rounded (top-left, top-right, bottom-right, bottom-left).
    Q_INVOKABLE QString sourceFor(const QString &url, qreal topRadius = 0, qreal bottomRadius = 0) const;

    // Bytes of the decoded pictures held in memory.
    qint64 memoryBytes() const { return qint64(m_memory.totalCost()) * 1024; }

    // The app-wide cache; on the UI thread only.
    static ImageCache *instance();
    static ImageCache *create(QQmlEngine *, QJSEngine *);

private:
    friend struct TestProbe;
    // Drops the app-wide cache and its downloads; the next instance() starts
    // with nothing in memory.
    static void resetInstance();

    struct Waiter
    {
        QPointer<QObject> context;
        bool hasContext;
        Done done;
    };
    // One picture asked for: an address decoded for one box.
    struct Pending
    {
        QString url;
        QSize box;
        QList<Waiter> waiters;
    };
    // How a cover is asked for: as HTTP's caching rules say; whole, when the
    // cache could not answer the server's 304; from the cache alone, when the
    // server cannot be reached.
    enum class Ask { Normally, Whole, Offline };
    struct Download
    {
        QString url;
        Ask ask;
    };
    static QString memoryKey(const QString &url, const QSize &box);
    void remember(const QString &key, const QImage &image);
    void deliver(const QString &key, const QImage &image, const QString &error);
    void download(const QString &url, const QString &key);
    void startNext();
    void finished(const Download &download, QNetworkReply *reply);

    QThreadPool m_decoders;
    QCache<QString, QImage> m_memory; // cost in KB
    QHash<QString, Pending> m_pending; // by memory key: one decoding per picture, however many ask
    QHash<QString, QStringList> m_downloading; // by address: the memory keys waiting for it
    QQueue<Download> m_queue;
    QList<QPointer<QNetworkReply>> m_replies; // under way (the manager may delete one first)
    int m_active = 0;
    int m_requestsStarted = 0; // handed to the network manager, whether its cache or the server answers
    int m_fromCache = 0; // answered from the HTTP cache (fresh, or confirmed by a 304)
};
