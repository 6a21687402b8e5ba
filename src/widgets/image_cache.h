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

class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;
class QJSEngine;

// The network image cache behind CachedImage: pictures are kept in memory
// decoded at the size they are shown, and on disk as downloaded (in the data
// folder), so a picture is downloaded once and then shown from the cache, in
// this run and the next. Policy: a file is used for 30 days after its
// download; at most 200 files on disk; in memory, at most 48 MB of decoded
// pictures; at most 10 downloads and 2 decodings at a time. Only addresses
// UrlPolicy allows for covers are fetched. Reading, decoding and writing run
// on worker threads; everything else on the UI thread.
class ImageCache : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CachedImages)
    QML_SINGLETON
public:
    static constexpr int maxAgeDays = 30;
    static constexpr int maxFiles = 200;
    static constexpr qint64 maxMemoryBytes = 48 * 1024 * 1024;
    static constexpr int maxDownloads = 10;
    // Decoding a large picture takes up to QImageReader's allocation limit for
    // a moment (PNG has no scaled decoding); two at a time bound that.
    static constexpr int maxDecodings = 2;

    using Done = std::function<void(const QImage &image, const QString &error)>;

    explicit ImageCache(const QString &folder, QObject *parent = nullptr);
    ~ImageCache() override;

    // The picture at url, decoded for a box of size (see CoverDecoder; an
    // invalid size asks for none): from memory, else disk, else the network.
    // done runs later on the UI thread (never during the call) unless context is gone.
    void fetch(const QString &url, const QSize &size, QObject *context, Done done);

    // For CachedImage: is the picture for a box of this size in memory (shown
    // at once, without fade)? size is in device pixels, as the provider is asked.
    Q_INVOKABLE bool inMemory(const QString &url, const QSizeF &size = QSizeF()) const;
    // The image source for url; with radii, the picture comes at the requested
    // size with those corners rounded (top-left, top-right, bottom-right, bottom-left).
    Q_INVOKABLE QString sourceFor(const QString &url, qreal topRadius = 0, qreal bottomRadius = 0) const;

    QString folder() const { return m_folder; }
    QString fileFor(const QString &url) const;
    int activeDownloads() const { return m_active; }
    // Bytes of the decoded pictures held in memory.
    qint64 memoryBytes() const { return qint64(m_memory.totalCost()) * 1024; }

    // The app-wide cache, in the data folder of the current settings.
    static ImageCache *instance();
    static ImageCache *create(QQmlEngine *, QJSEngine *);

private:
    friend struct TestProbe;
    // Drops the app-wide cache; the next instance() starts afresh from disk.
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
    static QString memoryKey(const QString &url, const QSize &box);
    void remember(const QString &key, const QImage &image);
    void deliver(const QString &key, const QImage &image, const QString &error);
    void download(const QString &url, const QString &key);
    void startNext();
    void finished(const QString &url, QNetworkReply *reply);
    void trimDisk();

    QString m_folder;
    QNetworkAccessManager *m_network;
    QThreadPool m_decoders;
    QCache<QString, QImage> m_memory; // cost in KB
    QHash<QString, Pending> m_pending; // by memory key: one decoding per picture, however many ask
    QHash<QString, QStringList> m_downloading; // by address: the memory keys waiting for it
    QQueue<QString> m_queue;
    int m_active = 0;
    int m_peak = 0;
    int m_downloadsStarted = 0;
    int m_sinceTrim = 0;
};
