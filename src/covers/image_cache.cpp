#include "image_cache.h"

#include "cover_decoder.h"
#include "logging/logging.h"
#include "security/url_policy.h"
#include "services/http/http_client.h"
#include "settings/app_config.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QPointer<ImageCache> g_instance;

// On a worker thread: the bytes decoded for each box.
QList<QImage> decodeAll(const QByteArray &bytes, const QList<QSize> &boxes)
{
    QList<QImage> images;
    for (const QSize &box : boxes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        images.append(CoverDecoder::decode(&buffer, box));
    }
    return images;
}

// Drops what the HTTP cache keeps for url (it is no cover).
void forget(const QString &url)
{
    if (QAbstractNetworkCache *cache = HttpClient::network()->cache())
        cache->remove(QUrl(url));
}

bool kept(const QString &url)
{
    QAbstractNetworkCache *cache = HttpClient::network()->cache();
    return cache && cache->metaData(QUrl(url)).isValid();
}

constexpr char tooLongProperty[] = "ruvoCoverTooLong";

} // namespace

ImageCache::ImageCache(QObject *parent)
    : QObject(parent)
{
    m_memory.setMaxCost(maxMemoryBytes / 1024);
    m_decoders.setMaxThreadCount(maxDecodings);
}

ImageCache::~ImageCache()
{
    m_queue.clear();
    // Ended here, so that no answer comes back to a cache that is gone.
    const QList<QPointer<QNetworkReply>> replies = m_replies;
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_decoders.clear();
    m_decoders.waitForDone();
}

ImageCache *ImageCache::instance()
{
    if (!g_instance)
        g_instance = new ImageCache(nullptr);
    return g_instance;
}

void ImageCache::resetInstance()
{
    delete g_instance.data();
}

ImageCache *ImageCache::create(QQmlEngine *, QJSEngine *)
{
    ImageCache *cache = instance();
    QJSEngine::setObjectOwnership(cache, QJSEngine::CppOwnership);
    return cache;
}

QString ImageCache::memoryKey(const QString &url, const QSize &box)
{
    // A line break cannot be part of an address.
    return QStringLiteral("%1x%2\n").arg(box.width()).arg(box.height()) + url;
}

bool ImageCache::inMemory(const QString &url, const QSizeF &size) const
{
    return m_memory.contains(memoryKey(url, CoverDecoder::box(size.toSize())));
}

QString ImageCache::sourceFor(const QString &url, qreal topRadius, qreal bottomRadius) const
{
    const QString encoded
        = QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (topRadius <= 0 && bottomRadius <= 0)
        return QStringLiteral("image://cached/u/") + encoded;
    return QStringLiteral("image://cached/r/%1,%2/%3").arg(topRadius).arg(bottomRadius).arg(encoded);
}

void ImageCache::fetch(const QString &url, const QSize &size, QObject *context, Done done)
{
    const QSize box = CoverDecoder::box(size);
    const QString key = memoryKey(url, box);
    Pending &pending = m_pending[key];
    pending.waiters.append(Waiter {context, context != nullptr, std::move(done)});
    if (pending.waiters.size() > 1)
        return; // already on its way
    pending.url = url;
    pending.box = box;
    if (const QImage *image = m_memory.object(key)) {
        const QImage copy = *image;
        QTimer::singleShot(0, this, [this, key, copy] { deliver(key, copy, {}); });
        return;
    }
    if (UrlPolicy::check(UrlPolicy::Use::Cover, QUrl(url)) != UrlPolicy::Verdict::Allow) {
        qCWarning(lcApp).noquote() << "image cache: not an address for a cover; refused:" << Mask::url(QUrl(url));
        QTimer::singleShot(0, this, [this, key] { deliver(key, {}, QStringLiteral("not an address for a cover")); });
        return;
    }
    download(url, key);
}

void ImageCache::remember(const QString &key, const QImage &image)
{
    // A picture larger than the whole budget is shown but not kept.
    m_memory.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
}

void ImageCache::deliver(const QString &key, const QImage &image, const QString &error)
{
    const QList<Waiter> waiters = m_pending.take(key).waiters;
    for (const Waiter &w : waiters) {
        if (w.hasContext && !w.context)
            continue;
        w.done(image, error);
    }
}

void ImageCache::download(const QString &url, const QString &key)
{
    QStringList &keys = m_downloading[url];
    keys.append(key);
    if (keys.size() > 1)
        return; // one download per address, whatever the sizes asked for
    m_queue.enqueue({url, Ask::Normally});
    startNext();
}

void ImageCache::startNext()
{
    while (m_active < maxDownloads && !m_queue.isEmpty()) {
        const Download next = m_queue.dequeue();
        ++m_active;
        ++m_requestsStarted;
        QNetworkRequest request {QUrl(next.url)};
        // Normally the HTTP cache answers a fresh cover itself and asks the
        // server about a stale one (If-None-Match, If-Modified-Since).
        const auto load = next.ask == Ask::Whole ? QNetworkRequest::AlwaysNetwork
            : next.ask == Ask::Offline           ? QNetworkRequest::AlwaysCache
                                                 : QNetworkRequest::PreferNetwork;
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, load);
        request.setTransferTimeout(30000);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Pictures are compressed already. Asked for here, Qt inflates nothing,
        // so a compression bomb cannot stall the download: its bytes are no picture.
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
        // Service answers go first: covers wait behind them in the shared pool.
        request.setPriority(QNetworkRequest::LowPriority);
        // One pool per origin, shared with the service's requests (see HttpClient).
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply *reply = HttpClient::network()->get(request);
        m_replies.append(reply);
        // A cover longer than the bound is not read to its end.
        const qint64 limit = AppConfig::current().maxCoverBytes;
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
            if (received > limit || total > limit) {
                // Marked as well: the last progress may come when the reply is
                // already complete, and then abort() changes nothing.
                reply->setProperty(tooLongProperty, true);
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::finished, this, [this, next, reply] { finished(next, reply); });
    }
}

void ImageCache::finished(const Download &download, QNetworkReply *reply)
{
    m_replies.removeOne(reply);
    reply->deleteLater();
    --m_active;
    const QString &url = download.url;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool answered = status.isValid() && status.toInt() > 0;
    const bool tooLong = reply->property(tooLongProperty).toBool();
    // A 304 reaches us only when the cached cover went meanwhile: asked again, whole.
    if (download.ask == Ask::Normally && answered && status.toInt() == 304) {
        m_queue.prepend({url, Ask::Whole});
        return startNext();
    }
    // The server cannot be reached: the cover kept last time is better than none.
    // A download ended on purpose (the cache being replaced) is not asked again.
    const bool cancelled = reply->error() == QNetworkReply::OperationCanceledError;
    if (download.ask == Ask::Normally && !answered && !tooLong && !cancelled && kept(url)) {
        m_queue.prepend({url, Ask::Offline});
        return startNext();
    }
    startNext();
    const QStringList keys = m_downloading.take(url);
    const auto failAll = [this, &keys, &url](const QString &error) {
        qCInfo(lcApp).noquote() << "image cache: no cover from" << Mask::url(QUrl(url)) << "-" << error;
        for (const QString &key : keys)
            deliver(key, {}, error);
    };
    if (tooLong) {
        forget(url);
        return failAll(QStringLiteral("longer than %1 bytes").arg(AppConfig::current().maxCoverBytes));
    }
    if (reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
        if (answered)
            forget(url); // the server has no such cover (any longer)
        return failAll(reply->errorString());
    }
    if (reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool())
        ++m_fromCache;
    const QByteArray bytes = reply->readAll();
    QList<QSize> boxes;
    for (const QString &key : keys)
        boxes.append(m_pending.value(key).box);
    QtConcurrent::run(&m_decoders, [bytes, boxes] {
        return decodeAll(bytes, boxes);
    }).then(this, [this, keys, url](const QList<QImage> &images) {
        bool picture = false;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QImage &image = images.at(i);
            if (image.isNull()) {
                deliver(keys.at(i), {}, QStringLiteral("not a picture"));
                continue;
            }
            picture = true;
            remember(keys.at(i), image);
            deliver(keys.at(i), image, {});
        }
        if (!picture)
            forget(url);
    });
}
