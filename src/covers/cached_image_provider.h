#pragma once

#include <QQuickAsyncImageProvider>

// Serves CachedImage's pictures from ImageCache, decoded for the requested size:
//   image://cached/u/<address, base64url>        the picture
//   image://cached/r/<top>,<bottom>/<address>    at the requested size, corners rounded
//   image://cached/placeholder                   the packaged placeholder, darkened by 12 %
class CachedImageProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The placeholder picture darkened with black at 12 % (darken blending keeps its alpha).
    static QImage placeholder();
    // image stretched to size with its top and bottom corners rounded.
    static QImage rounded(const QImage &image, const QSize &size, qreal top, qreal bottom);
};
