/*
 * Chooses and applies decoding sizes. box() rounds a requested size up to a step, and
 * decodedSize() scales an original so that it covers that box within maxSide. decode() asks
 * QImageReader to scale while reading, or scales afterwards when the size was unknown in advance.
 */
#include "cover_decoder.h"

#include <QImageReader>

#include <algorithm>

namespace CoverDecoder {

QSize box(const QSize &requested)
{
    if (!requested.isValid() || requested.isEmpty())
        return {};
    // Example: 200×280 rounds up to 256×320, because (200 + 63) / 64 = 4 and (280 + 63) / 64 = 5.
    const auto up = [](int side) { return qMin(maxSide, (side + boxStep - 1) / boxStep * boxStep); };
    return QSize(up(requested.width()), up(requested.height()));
}

QSize decodedSize(const QSize &original, const QSize &box)
{
    // An empty original is returned as it is, which also avoids dividing by a zero side.
    if (original.isEmpty())
        return original;
    const double width = original.width();
    const double height = original.height();
    double scale = 1.0;
    if (box.isValid() && !box.isEmpty())
        scale = std::min(1.0, std::max(box.width() / width, box.height() / height));
    // Without a box the cap alone applies: 8000×2000 scales by 0.512 to 4096×1024.
    scale = std::min({scale, maxSide / width, maxSide / height});
    return QSize(qMax(1, qRound(width * scale)), qMax(1, qRound(height * scale)));
}

QImage decode(QIODevice *device, const QSize &box)
{
    QImageReader reader(device);
    const QSize original = reader.size();
    if (original.isValid()) {
        const QSize target = decodedSize(original, box);
        // The reader is asked to scale only when the size differs, so a picture already at its
        // target is read unchanged.
        if (target != original)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    // A reader that could not tell the size first: bound what it gave.
    if (!image.isNull() && !original.isValid()) {
        const QSize target = decodedSize(image.size(), box);
        if (target != image.size())
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace CoverDecoder
