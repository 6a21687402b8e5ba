#include "image_cache.h"

#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/logging.h"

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

// On a worker thread: the picture kept on disk for url, when there and fresh.
Decoded readFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.lastModified().daysTo(QDateTime::currentDateTime()) >= ImageCache::maxAgeDays) {
        QFile::remove(path);
        return {};
    }
    QImage image(path);
    if (image.isNull()) {
        QFile::remove(path);
        return {};
    }
    return {image, true};
}

// On a worker thread: decodes the downloaded bytes and, if they are a picture, keeps them.
QImage decodeAndStore(const QByteArray &bytes, const QString &path)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return image;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        if (!file.commit())
            qCWarning(lcApp).noquote() << "image cache: cannot write" << path;
    }
    return image;
}

// On a worker thread: keeps the newest maxFiles files.
void trimFolder(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time); // newest first
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo &f = files.at(i);
        if (i >= ImageCache::maxFiles || f.lastModified().daysTo(now) >= ImageCache::maxAgeDays)
            QFile::remove(f.absoluteFilePath());
    }
}

bool usableAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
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
    m_memory.setMaxCost(maxPictures);
    QDir().mkpath(m_folder);
    // Like every client of ours: no redirect followed, no cookie kept or sent.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new RefusingCookieJar(m_network));
    trimDisk();
}

ImageCache::~ImageCache() = default;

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

bool ImageCache::inMemory(const QString &url) const
{
    return m_memory.contains(url);
}

QString ImageCache::sourceFor(const QString &url, qreal topRadius, qreal bottomRadius) const
{
    const QString encoded
        = QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (topRadius <= 0 && bottomRadius <= 0)
        return QStringLiteral("image://cached/u/") + encoded;
    return QStringLiteral("image://cached/r/%1,%2/%3").arg(topRadius).arg(bottomRadius).arg(encoded);
}

void ImageCache::fetch(const QString &url, QObject *context, Done done)
{
    auto &waiters = m_waiting[url];
    waiters.append(Waiter {context, context != nullptr, std::move(done)});
    if (waiters.size() > 1)
        return; // already on its way
    if (const QImage *image = m_memory.object(url)) {
        const QImage copy = *image;
        QTimer::singleShot(0, this, [this, url, copy] { deliver(url, copy, {}); });
        return;
    }
    if (!usableAddress(QUrl(url))) {
        QTimer::singleShot(0, this, [this, url] { deliver(url, {}, QStringLiteral("no usable address")); });
        return;
    }
    const QString path = fileFor(url);
    QtConcurrent::run([path] { return readFile(path); }).then(this, [this, url](const Decoded &d) {
        if (d.found) {
            m_memory.insert(url, new QImage(d.image), 1);
            deliver(url, d.image, {});
        } else {
            download(url);
        }
    });
}

void ImageCache::deliver(const QString &url, const QImage &image, const QString &error)
{
    const QList<Waiter> waiters = m_waiting.take(url);
    for (const Waiter &w : waiters) {
        if (w.hasContext && !w.context)
            continue;
        w.done(image, error);
    }
}

void ImageCache::download(const QString &url)
{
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
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->property(tooLongProperty).toBool()) {
        deliver(url, {}, QStringLiteral("longer than %1 bytes").arg(AppConfig::current().maxCoverBytes));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        deliver(url, {}, reply->errorString());
        return;
    }
    const QByteArray bytes = reply->readAll();
    const QString path = fileFor(url);
    QtConcurrent::run([bytes, path] {
        return decodeAndStore(bytes, path);
    }).then(this, [this, url](const QImage &image) {
        if (image.isNull()) {
            deliver(url, {}, QStringLiteral("not a picture"));
            return;
        }
        m_memory.insert(url, new QImage(image), 1);
        if (++m_sinceTrim >= 20)
            trimDisk();
        deliver(url, image, {});
    });
}

void ImageCache::trimDisk()
{
    m_sinceTrim = 0;
    (void)QtConcurrent::run([folder = m_folder] { trimFolder(folder); });
}
