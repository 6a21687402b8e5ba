#include "image_cache.h"

#include "cover_decoder.h"
#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/logging.h"
#include "utils/url_policy.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QPointer<ImageCache> g_instance;

struct Decoded
{
    QImage image;
    bool found = false;
};

bool fresh(const QFileInfo &info)
{
    return info.lastModified().daysTo(QDateTime::currentDateTime()) < ImageCache::maxAgeDays;
}

// On a worker thread: the picture kept on disk, decoded for box, when there and fresh.
Decoded readFile(const QString &path, const QSize &box)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!fresh(info)) {
        QFile::remove(path);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImage image = CoverDecoder::decode(&file, box);
    if (image.isNull()) {
        file.close();
        QFile::remove(path);
        return {};
    }
    return {image, true};
}

// On a worker thread: decodes the downloaded bytes for each box and, if they
// are a picture, keeps them as they came.
QList<QImage> decodeAndStore(const QByteArray &bytes, const QList<QSize> &boxes, const QString &path)
{
    QList<QImage> images;
    bool picture = false;
    for (const QSize &box : boxes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        images.append(CoverDecoder::decode(&buffer, box));
        picture = picture || !images.constLast().isNull();
    }
    if (!picture)
        return images;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        if (!file.commit())
            qCWarning(lcApp).noquote() << "image cache: cannot write" << path;
    }
    return images;
}

// On a worker thread: keeps the newest maxFiles files.
void trimFolder(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time); // newest first
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo &f = files.at(i);
        if (i >= ImageCache::maxFiles || !fresh(f))
            QFile::remove(f.absoluteFilePath());
    }
}

constexpr char tooLongProperty[] = "ruvoCoverTooLong";

class RefusingCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

ImageCache::ImageCache(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_network(new QNetworkAccessManager(this))
{
    m_memory.setMaxCost(maxMemoryBytes / 1024);
    m_decoders.setMaxThreadCount(maxDecodings);
    QDir().mkpath(m_folder);
    // Like every client of ours: no redirect followed, no cookie kept or sent.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new RefusingCookieJar(m_network));
    trimDisk();
}

ImageCache::~ImageCache()
{
    m_decoders.clear();
    m_decoders.waitForDone();
}

ImageCache *ImageCache::instance()
{
    if (!g_instance)
        g_instance = new ImageCache(AppFolders::covers(AppConfig::current()));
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

QString ImageCache::fileFor(const QString &url) const
{
    return QDir(m_folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex()));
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
    if (m_downloading.contains(url)) {
        m_downloading[url].append(key);
        return;
    }
    const QString path = fileFor(url);
    QtConcurrent::run(&m_decoders, [path, box] {
        return readFile(path, box);
    }).then(this, [this, url, key](const Decoded &d) {
        if (d.found) {
            remember(key, d.image);
            deliver(key, d.image, {});
        } else {
            download(url, key);
        }
    });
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
    m_queue.enqueue(url);
    startNext();
}

void ImageCache::startNext()
{
    while (m_active < maxDownloads && !m_queue.isEmpty()) {
        const QString url = m_queue.dequeue();
        ++m_active;
        ++m_downloadsStarted;
        m_peak = qMax(m_peak, m_active);
        QNetworkRequest request {QUrl(url)};
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setTransferTimeout(30000);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Pictures are compressed already. Asked for here, Qt inflates nothing,
        // so a compression bomb cannot stall the download: its bytes are no picture.
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
        QNetworkReply *reply = m_network->get(request);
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
        connect(reply, &QNetworkReply::finished, this, [this, url, reply] { finished(url, reply); });
    }
}

void ImageCache::finished(const QString &url, QNetworkReply *reply)
{
    reply->deleteLater();
    --m_active;
    startNext();
    const QStringList keys = m_downloading.take(url);
    const auto failAll = [this, &keys](const QString &error) {
        for (const QString &key : keys)
            deliver(key, {}, error);
    };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->property(tooLongProperty).toBool())
        return failAll(QStringLiteral("longer than %1 bytes").arg(AppConfig::current().maxCoverBytes));
    if (reply->error() != QNetworkReply::NoError || status != 200)
        return failAll(reply->errorString());
    const QByteArray bytes = reply->readAll();
    QList<QSize> boxes;
    for (const QString &key : keys)
        boxes.append(m_pending.value(key).box);
    const QString path = fileFor(url);
    QtConcurrent::run(&m_decoders, [bytes, boxes, path] {
        return decodeAndStore(bytes, boxes, path);
    }).then(this, [this, keys](const QList<QImage> &images) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QImage &image = images.at(i);
            if (image.isNull()) {
                deliver(keys.at(i), {}, QStringLiteral("not a picture"));
                continue;
            }
            remember(keys.at(i), image);
            deliver(keys.at(i), image, {});
        }
        if (++m_sinceTrim >= 20)
            trimDisk();
    });
}

void ImageCache::trimDisk()
{
    m_sinceTrim = 0;
    (void)QtConcurrent::run([folder = m_folder] { trimFolder(folder); });
}
