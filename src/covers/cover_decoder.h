#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Decodes a cover at the size it is shown, so that a 5700×5700 picture on a
// 200×280 card takes a few hundred kilobytes in memory instead of 130 MB.
namespace CoverDecoder {

// Whatever size is asked for (or none), a decoded picture has no side longer
// than maxSide: at most 16 Mpx, 64 MB.
constexpr int maxSide = 4096;
// Asked-for sizes are rounded up to a multiple of this, so that a card that
// grows or shrinks a little keeps its decoded picture.
constexpr int boxStep = 64;

// The box a picture is decoded for when requested is asked for; an invalid
// size when none is asked for.
QSize box(const QSize &requested);
// The size a picture of size original is decoded at for box: it covers the
// box (it is stretched or cropped into it), never larger than original, and
// within maxSide.
QSize decodedSize(const QSize &original, const QSize &box);
// The picture read from device, decoded at decodedSize (scaled while decoding
// where the format can). A null image when it is not a picture or cannot be
// decoded within QImageReader's allocation limit.
QImage decode(QIODevice *device, const QSize &box);

} // namespace CoverDecoder
