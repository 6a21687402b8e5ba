// Draws the client's own pictures with QPainter: simple shapes in the brand colours.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// These colours are shared by the painting helpers, appIcon and the drawings in main, so changing
// one recolours every picture that uses it.
const QColor purple(0x82, 0x44, 0x8C);
const QColor orchid(0xAF, 0x4F, 0x98);
const QColor pink(0xEC, 0xC9, 0xE6);
const QColor peach(0xF5, 0xA8, 0x80);
const QColor white(0xFF, 0xFF, 0xFF);

// Paints one picture into a transparent premultiplied-ARGB image of the given size and writes it
// as folder/name in PNG at compression level 9. A failed write is only reported on stderr, so the
// remaining pictures are still drawn.
void save(const QString &folder, const char *name, QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    // Ending the painter before saving makes sure all drawing is finished in the image.
    p.end();
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (!image.save(path, "PNG", 9))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Draws an open book inside r. The left page runs from the spine at the bottom centre out to r's
// left edge and back up to a spine point 12% of the height below the top. The right page is that
// path mirrored, and the pen is switched off afterwards.
void openBook(QPainter &p, QRectF r, QColor left, QColor right)
{
    const QPointF spineTop(r.center().x(), r.top() + r.height() * 0.12);
    const QPointF spineBottom(r.center().x(), r.bottom());
    QPainterPath leftPage;
    leftPage.moveTo(spineBottom);
    leftPage.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.12, r.left() + r.width() * 0.1,
        r.bottom() - r.height() * 0.1, r.left(), r.bottom() - r.height() * 0.04);
    leftPage.lineTo(r.left(), r.top());
    leftPage.cubicTo(r.left() + r.width() * 0.1, r.top() - r.height() * 0.04, r.center().x() - r.width() * 0.2, r.top(),
        spineTop.x(), spineTop.y());
    leftPage.closeSubpath();
    // Translating by twice the centre x and then scaling x by -1 maps each x to 2*cx - x. For r
    // from 300 to 500, cx is 400, so the left edge at 300 lands on 500.
    QTransform mirror;
    mirror.translate(r.center().x() * 2, 0);
    mirror.scale(-1, 1);
    p.setPen(QPen(QColor(0xF3, 0xF3, 0xF3), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(left);
    p.drawPath(leftPage);
    p.setBrush(right);
    p.drawPath(mirror.map(leftPage));
    p.setPen(Qt::NoPen);
}

// Fills a rounded card whose corner radius is 12% of its height, then lays a translucent white
// band across it. For a 200-tall card the radius is 24 and the band covers y 40 to 68.
void card(QPainter &p, QRectF r, QColor face)
{
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(r, r.height() * 0.12, r.height() * 0.12);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.2, r.width(), r.height() * 0.14));
}

// Draws s centred in r in the Cairo family, which resolves to the font files main registers before
// any picture is drawn.
void text(QPainter &p, QRectF r, const QString &s, QColor color, int pixelSize, int weight)
{
    QFont f(QStringLiteral("Cairo"));
    f.setPixelSize(pixelSize);
    // The weight is a plain number on QFont's weight scale, so the 800 passed by callers matches
    // QFont::ExtraBold.
    f.setWeight(QFont::Weight(weight));
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, s);
}

} // namespace

// The application icon on a 256-unit grid; platform/icons/app-icon.svg has the same shapes.
QImage appIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are given on a 256-unit grid and scaled to the requested size. At size 16 the rounded
    // square from 8 to 248 becomes 0.5 to 15.5 pixels.
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(purple);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 52, 52);
    QPainterPath leftPage;
    leftPage.moveTo(128, 200);
    leftPage.cubicTo(104, 186, 64, 184, 40, 190);
    leftPage.lineTo(40, 80);
    leftPage.cubicTo(64, 72, 104, 74, 128, 92);
    leftPage.closeSubpath();
    QTransform mirror;
    // Mirroring about x = 128 makes the right page meet the left at the spine. The left page's
    // corner at (40, 80) maps to (216, 80).
    mirror.translate(256, 0);
    mirror.scale(-1, 1);
    p.setBrush(white);
    p.drawPath(leftPage);
    p.setBrush(pink);
    p.drawPath(mirror.map(leftPage));
    p.setBrush(peach);
    p.drawEllipse(QPointF(128, 56), 18, 18);
    return image;
}

// Encodes an image as PNG bytes in memory at compression level 9, so icoFile can measure each
// image before writing it.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 9);
    return bytes;
}

// Reports on stderr when the file cannot be opened or fewer bytes are written than given.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Appends the low 'bytes' bytes of value, least significant first. For 0x0106 with 2 bytes it
// appends 0x06, then 0x01.
void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A Windows icon file whose images are PNGs (read by Windows Vista and later).
QByteArray icoFile(const QList<int> &sizes)
{
    // Every size is rendered and encoded first, because each directory entry needs its image's
    // length and offset before any image data is written.
    QList<QByteArray> images;
    for (int size : sizes)
        images += png(appIcon(size));
    QByteArray out;
    putLe(out, 0, 2); // reserved
    putLe(out, 1, 2); // type: icon
    putLe(out, quint32(images.size()), 2);
    // Image data starts after the 6-byte header and one 16-byte entry per image. With six sizes
    // the first PNG begins at 6 + 96 = 102, and each later one follows the previous image's
    // length.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // sizes and images share indexes, because images was built from sizes in order.
        const int size = sizes.at(i);
        // Width and height get one byte each, so sizes of 256 and above are written as 0.
        out.append(char(size >= 256 ? 0 : size)); // 0 means 256
        out.append(char(size >= 256 ? 0 : size));
        putLe(out, 0, 2); // no palette, reserved
        putLe(out, 1, 2); // colour planes
        putLe(out, 32, 2); // bits per pixel
        putLe(out, quint32(images.at(i).size()), 4);
        putLe(out, offset, 4);
        offset += quint32(images.at(i).size());
    }
    for (const QByteArray &image : images)
        out += image;
    return out;
}

// Creates the folder, writes separate PNGs at nine sizes, then a Windows icon file holding six of
// those sizes.
void saveIcons(const QString &folder)
{
    QDir().mkpath(folder);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        writeFile(QDir(folder).filePath(QStringLiteral("app-icon-%1.png").arg(size)), png(appIcon(size)));
    writeFile(QDir(folder).filePath(QStringLiteral("app-icon.ico")), icoFile({16, 24, 32, 48, 64, 256}));
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // An output folder and a font folder are required. Icons are written only when a third folder
    // is given.
    if (argc < 3) {
        std::fprintf(stderr, "usage: ruvo-artwork OUTPUT_FOLDER FONT_FOLDER [ICON_FOLDER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString fonts = QString::fromLocal8Bit(argv[2]);
    // The return values are not checked. If a file is missing, the Cairo family used by text() and
    // the logo falls back to whatever font Qt picks.
    QFontDatabase::addApplicationFont(fonts + QStringLiteral("/Cairo_800ExtraBold.ttf"));
    QFontDatabase::addApplicationFont(fonts + QStringLiteral("/Cairo_700Bold.ttf"));
    QDir().mkpath(out);

    save(out, "ruvopurelogo.png", {800, 360}, [](QPainter &p) {
        // A near-white outline keeps the logo readable on the purple drawer header too.
        const QRectF pages(300, 24, 200, 146);
        openBook(p, pages, purple, orchid);
        p.setBrush(peach);
        // The spine top of this book is at y 24 + 146 * 0.12, about 41.5. The dot at (400, 40)
        // therefore sits on the spine, outlined in the same near-white as the pages.
        p.setPen(QPen(QColor(0xF3, 0xF3, 0xF3), 4));
        p.drawEllipse(QPointF(400, 40), 14, 14);
        QFont f(QStringLiteral("Cairo"));
        f.setPixelSize(130);
        f.setWeight(QFont::ExtraBold);
        QPainterPath word;
        // The word is laid out at the origin, then shifted so its bounding-box centre sits at
        // (400, 250), below the book's pages, which end at y 170.
        word.addText(0, 0, f, QStringLiteral("RUVO"));
        const QRectF bounds = word.boundingRect();
        word.translate(400 - bounds.center().x(), 250 - bounds.center().y());
        p.setPen(QPen(QColor(0xF3, 0xF3, 0xF3), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(purple);
        p.drawPath(word);
    });
    save(out, "presentation.png", {512, 400}, [](QPainter &p) {
        // A presentation board drawn in outline, so it also reads well tinted in one colour.
        p.setPen(QPen(purple, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(40, 30, 432, 290), 18, 18);
        p.drawLine(QPointF(256, 320), QPointF(180, 385));
        p.drawLine(QPointF(256, 320), QPointF(332, 385));
        p.setPen(Qt::NoPen);
        p.setBrush(purple);
        // The four bars share a bottom edge at y 285 (200+85, 150+135, 100+185, 175+110). Each is
        // 50 wide with 30 between them.
        p.drawRoundedRect(QRectF(120, 200, 50, 85), 6, 6);
        p.drawRoundedRect(QRectF(200, 150, 50, 135), 6, 6);
        p.drawRoundedRect(QRectF(280, 100, 50, 185), 6, 6);
        p.drawRoundedRect(QRectF(360, 175, 50, 110), 6, 6);
    });
    save(out, "placeholder.png", {400, 560}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF6, 0xE6, 0xF3));
        p.drawRoundedRect(QRectF(0, 0, 400, 560), 24, 24);
        openBook(p, QRectF(110, 200, 180, 130), QColor(0xC9, 0xA6, 0xCF), QColor(0xD8, 0xB5, 0xD0));
    });
    save(out, "user.png", {400, 400}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(pink);
        p.drawEllipse(QRectF(0, 0, 400, 400));
        p.setBrush(purple);
        p.drawEllipse(QPointF(200, 150), 75, 75);
        QPainterPath body;
        // The body ellipse reaches y 470, past the 400-pixel badge. It is intersected with the
        // badge circle so it stays inside the round outline.
        body.addEllipse(QRectF(70, 250, 260, 220));
        QPainterPath clip;
        clip.addEllipse(QRectF(0, 0, 400, 400));
        p.drawPath(body.intersected(clip));
    });
    save(out, "visa.png", {320, 200}, [](QPainter &p) {
        card(p, QRectF(0, 0, 320, 200), QColor(0x1A, 0x1F, 0x71));
        text(p, QRectF(0, 90, 300, 100), QStringLiteral("VISA"), QColor(0xF7, 0xB6, 0x00), 56, 800);
    });
    save(out, "mastercard.png", {320, 200}, [](QPainter &p) {
        card(p, QRectF(0, 0, 320, 200), QColor(0x25, 0x25, 0x25));
        p.setBrush(QColor(0xEB, 0x00, 0x1B));
        // The two circles have radius 48 and centres 60 apart, so they overlap. The second has
        // alpha 220, so the overlap shows both colours blended.
        p.drawEllipse(QPointF(130, 125), 48, 48);
        p.setBrush(QColor(0xF7, 0x9E, 0x1B, 220));
        p.drawEllipse(QPointF(190, 125), 48, 48);
    });
    save(out, "coupon.png", {320, 200}, [](QPainter &p) {
        QPainterPath ticket;
        ticket.addRoundedRect(QRectF(10, 30, 300, 140), 16, 16);
        QPainterPath notches;
        notches.addEllipse(QPointF(10, 100), 22, 22);
        notches.addEllipse(QPointF(310, 100), 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(orchid);
        // Subtracting circles centred on the ticket's left and right edges cuts half-round notches
        // into its sides.
        p.drawPath(ticket.subtracted(notches));
        p.setPen(QPen(white, 4, Qt::DashLine));
        p.drawLine(QPointF(110, 45), QPointF(110, 155));
        text(p, QRectF(110, 30, 200, 140), QStringLiteral("%"), white, 90, 800);
    });
    save(out, "electronic_ticket.png", {320, 200}, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(purple);
        p.drawRoundedRect(QRectF(60, 10, 200, 180), 20, 20);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(80, 30, 160, 110), 8, 8);
        p.setBrush(purple);
        // Each bar starts its predecessor's width plus 5 further on. The twelve widths sum to 45,
        // so the last bar ends at 96 + 45 + 55 = 196, inside the white panel spanning 80 to 240.
        const int bars[] = {4, 2, 6, 3, 2, 5, 3, 6, 2, 4, 3, 5};
        qreal x = 96;
        for (int w : bars) {
            p.drawRect(QRectF(x, 45, w, 80));
            x += w + 5;
        }
        p.setBrush(peach);
        p.drawEllipse(QPointF(160, 165), 12, 12);
    });
    if (argc > 3)
        saveIcons(QString::fromLocal8Bit(argv[3]));
    return 0;
}
