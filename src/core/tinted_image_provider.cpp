/*
 * Splits the id at its first slash into a colour and a packaged picture's path, scales the picture
 * when a size is asked, and repaints every pixel in that colour.
 */
#include "tinted_image_provider.h"

#include <QColor>

QImage TintedImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QColor color(id.left(slash));
    QImage image(QStringLiteral(":/Ruvo/assets/images/") + id.mid(slash + 1));
    if (image.isNull() || !color.isValid())
        return {};
    if (requestedSize.isValid())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // ARGB32 is not premultiplied, so replacing red, green and blue while keeping each pixel's
    // alpha leaves its transparency exactly as it was.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(line[x]));
    }
    if (size)
        *size = image.size();
    return image;
}
