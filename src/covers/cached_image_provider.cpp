/*
 * Answers image requests asynchronously: a response is created on the reader's thread, moved to
 * the application thread and finished there. The placeholder comes from one static picture. Other
 * ids are decoded into an address and optional corner radii, and the fetch is posted to the
 * application thread, where ImageCache delivers the picture. When rounding is asked for, it runs
 * on a pool thread before the response finishes.
 */
#include "cached_image_provider.h"

#include "image_cache.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Lives on the UI thread, where ImageCache answers it.
class CachedImageResponse : public QQuickImageResponse
{
public:
    QQuickTextureFactory *textureFactory() const override
    {
        // The texture is built from whatever finish() stored, a null image when the fetch failed.
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

    void finish(const QImage &image, const QString &error)
    {
        m_image = image;
        // Marked as the cover cache's own, which has logged why; the log
        // leaves these out (LogFile::isToolkitNoise), not Qt's own errors.
        m_error = error.isEmpty() ? QString() : QStringLiteral("cover: ") + error;
        emit finished();
    }

private:
    QImage m_image;
    QString m_error;
};

} // namespace

QImage CachedImageProvider::placeholder()
{
    // Built once on first use; the static local's initialisation is thread-safe, which matters
    // because requests arrive on reader threads.
    static const QImage image = [] {
        QImage img(QStringLiteral(":/Ruvo/assets/images/placeholder.png"));
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Black at 12 % blended by "darken" over each pixel: the colour is scaled by 0.88, alpha kept.
        QPainter p(&img);
        // SourceAtop paints only over the picture's own pixels and leaves their alpha as it was;
        // 31 of 255 is about 12 %.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(img.rect(), QColor(0, 0, 0, 31));
        return img;
    }();
    return image;
}

QImage CachedImageProvider::rounded(const QImage &image, const QSize &size, qreal top, qreal bottom)
{
    // An invalid or empty size returns the picture as it came, neither stretched nor rounded.
    if (!size.isValid() || size.isEmpty())
        return image;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, size.width(), size.height());
    QPainterPath path;
    // Each corner is a quadratic curve with the corner point as its control point: for 200×280
    // with top 12 the edge runs from 12,0 to 188,0 and then curves to 200,12.
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.left(), r.top(), r.left() + top, r.top());
    p.setClipPath(path);
    // The picture is stretched to the whole rectangle, its aspect ratio not kept; only the clip
    // path limits what is drawn.
    p.drawImage(r, image);
    return out;
}

QQuickImageResponse *CachedImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CachedImageResponse;
    // Moved to the application thread so that finish(), whether posted or called from the cache or
    // from a continuation, runs on the thread that owns the response.
    response->moveToThread(QCoreApplication::instance()->thread());

    if (id == QLatin1String("placeholder")) {
        const QImage image = placeholder();
        // Queued rather than called here, so finished is emitted only after the response has been
        // returned to the engine.
        QMetaObject::invokeMethod(
            response, [response, image] { response->finish(image, {}); }, Qt::QueuedConnection);
        return response;
    }
    qreal top = 0;
    qreal bottom = 0;
    QString encoded;
    // An id with neither prefix leaves encoded empty, so an empty address is handed to the cache.
    if (id.startsWith(QLatin1String("u/"))) {
        encoded = id.mid(2);
    } else if (id.startsWith(QLatin1String("r/"))) {
        // For "r/12,0/abc", section 1 is "12,0", giving top 12 and bottom 0, and section 2 onward
        // is the encoded address.
        const QStringList radii = id.section(QLatin1Char('/'), 1, 1).split(QLatin1Char(','));
        top = radii.value(0).toDouble();
        bottom = radii.value(1).toDouble();
        encoded = id.section(QLatin1Char('/'), 2);
    }
    const QString url = QString::fromUtf8(
        QByteArray::fromBase64(encoded.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const bool shape = top > 0 || bottom > 0;
    // Asked on the image reader's thread; the cache lives on the UI thread,
    // where the shared network manager is, and is made there when needed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [response, url, requestedSize, top, bottom, shape] {
            // The response is the waiter's context: if it has been deleted by the time the cache
            // delivers, the callback is skipped.
            ImageCache::instance()->fetch(url, requestedSize, response,
                [response, requestedSize, top, bottom, shape](const QImage &image, const QString &error) {
                    // A failed fetch, or one with no rounding to do, passes the cache's image and
                    // error straight through.
                    if (image.isNull() || !shape) {
                        response->finish(image, error);
                        return;
                    }
                    // Rounding draws at full size off the application thread; then() with the
                    // response as context brings the result back to the response's thread.
                    QtConcurrent::run([image, requestedSize, top, bottom] {
                        return rounded(image, requestedSize, top, bottom);
                    }).then(response, [response](const QImage &out) { response->finish(out, {}); });
                });
        },
        Qt::QueuedConnection);
    return response;
}
