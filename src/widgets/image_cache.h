#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;
class QJSEngine;

// The network image cache behind CachedImage: pictures are kept decoded in
// memory and as downloaded on disk (in the data folder), so a picture is
// downloaded once and then shown from the cache, in this run and the next.
// Policy: a file is used for 30 days after its download; at most 200 files on
// disk and 200 pictures in memory; at most 10 downloads at a time. Reading,
// decoding and writing run on worker threads; everything else on the UI thread.
class ImageCache : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CachedImages)
    QML_SINGLETON
public:
    static constexpr int maxAgeDays = 30;
    static constexpr int maxFiles = 200;
    static constexpr int maxPictures = 200;
    static constexpr int maxDownloads = 10;

    using Done = std::function<void(const QImage &image, const QString &error)>;

    explicit ImageCache(const QString &folder, QObject *parent = nullptr);
    ~ImageCache() override;

    // The picture at url: from memory, else disk, else the network. done runs
    // later on the UI thread (never during the call) unless context is gone.
    void fetch(const QString &url, QObject *context, Done done);

    // For CachedImage: is the picture in memory (shown at once, without fade)?
    Q_INVOKABLE bool inMemory(const QString &url) const;
    // The image source for url; with radii, the picture comes at the requested
    // size with those corners rounded (top-left, top-right, bottom-right, bottom-left).
    Q_INVOKABLE QString sourceFor(const QString &url, qreal topRadius = 0, qreal bottomRadius = 0) const;

    QString folder() const { return m_folder; }
    QString fileFor(const QString &url) const;
    int activeDownloads() const { return m_active; }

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
    void deliver(const QString &url, const QImage &image, const QString &error);
    void download(const QString &url);
    void startNext();
    void finished(const QString &url, QNetworkReply *reply);
    void trimDisk();

    QString m_folder;
    QNetworkAccessManager *m_network;
    QCache<QString, QImage> m_memory;
    QHash<QString, QList<Waiter>> m_waiting; // one request per address, however many ask
    QQueue<QString> m_queue;
    int m_active = 0;
    int m_peak = 0;
    int m_downloadsStarted = 0;
    int m_sinceTrim = 0;
};
