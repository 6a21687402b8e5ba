#pragma once

#include <QQuickImageProvider>

// "image://tinted/<colour>/<picture>": a packaged picture with every pixel in
// one colour, its transparency kept (e.g. image://tinted/white/presentation.png).
class TintedImageProvider : public QQuickImageProvider
{
public:
    TintedImageProvider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    { }
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
