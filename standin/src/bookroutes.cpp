#include "context.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <memory>

// Book pages and their covers, at the addresses the catalogue hands out.
namespace {

// Keyed by the book's number, so that one book has one picture however its
// id is written; only books that exist get one.
struct CoverCache
{
    QHash<qint64, QByteArray> png;
    // Whole seconds, as HTTP dates carry them.
    QDateTime generated = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
};

// HTTP's date format: Sun, 06 Nov 1994 08:49:37 GMT.
const QString httpDate = QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'");

// If-None-Match: "*" or a list of tags, compared weakly (a W/ prefix ignored), as for a GET.
bool noneMatchNames(const QByteArray &header, const QByteArray &etag)
{
    for (const QByteArray &item : header.split(',')) {
        QByteArray tag = item.trimmed();
        if (tag == "*")
            return true;
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == etag)
            return true;
    }
    return false;
}

// A simple two-colour cover with a band; generated once per book.
QByteArray makeCover(int bookId)
{
    const QColor top = QColor::fromHsv((bookId * 47) % 360, 150, 200);
    const QColor bottom = top.darker(160);
    QImage image(240, 320, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const double t = double(y) / image.height();
        const QRgb row = qRgb(int(top.red() * (1 - t) + bottom.red() * t),
            int(top.green() * (1 - t) + bottom.green() * t), int(top.blue() * (1 - t) + bottom.blue() * t));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool band = y > 200 && y < 250;
            line[x] = band ? qRgb(255, 255, 255) : row;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

StandinResponse cover(Context &ctx, CoverCache &cache, const HttpRequest &req)
{
    // Only the addresses the catalogue hands out: "/covers/7.png", never
    // "/covers/007.png".
    const QString text = req.capture(0);
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || QString::number(id) != text || !ctx.db.scalar("SELECT COUNT(*) FROM books WHERE id = ?", {id}).toInt())
        return StandinResponse::json(envelope(false, QStringLiteral("Not found")), 404);
    auto it = cache.png.find(id);
    if (it == cache.png.end())
        it = cache.png.insert(id, makeCover(int(id)));
    // A strong tag: the same bytes, the same tag, across restarts too.
    const QByteArray etag = '"' + QCryptographicHash::hash(*it, QCryptographicHash::Sha1).toHex().left(16) + '"';

    StandinResponse r;
    r.contentType = "image/png";
    // A day fresh; then the client asks again with the tag and, unchanged, gets a 304 without the picture.
    r.headers = {{"Cache-Control", "public, max-age=86400"}, {"ETag", etag},
        {"Last-Modified", QLocale::c().toString(cache.generated, httpDate).toLatin1()}};
    // If-None-Match wins over If-Modified-Since when both come.
    bool unchanged = false;
    if (req.hasHeader("If-None-Match")) {
        unchanged = noneMatchNames(req.header("If-None-Match"), etag);
    } else if (req.hasHeader("If-Modified-Since")) {
        QDateTime since = QLocale::c().toDateTime(QString::fromLatin1(req.header("If-Modified-Since")), httpDate);
        since.setTimeSpec(Qt::UTC);
        unchanged = since.isValid() && cache.generated <= since;
    }
    if (unchanged) {
        r.status = 304;
        return r;
    }
    r.body = *it;
    return r;
}

StandinResponse bookPage(Context &ctx, const HttpRequest &req)
{
    const QString text = req.capture(0);
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    QSqlQuery q = ctx.db.run("SELECT b.id, b.name, b.title, c.title, b.semester FROM books b"
                             " JOIN classes c ON c.id = b.class_id WHERE b.id = ?",
        {id});
    if (!ok || QString::number(id) != text || !q.next())
        return StandinResponse::html(QStringLiteral("<!DOCTYPE html><html dir=\"rtl\" lang=\"ar\"><body>"
                                                    "<p>الكتاب غير موجود</p></body></html>"),
            404);
    const QString name = (q.isNull(1) ? q.value(2) : q.value(1)).toString().toHtmlEscaped();
    const QString className = q.value(3).toString().toHtmlEscaped();
    const QString semester = q.value(4).toInt() == 2 ? QStringLiteral("الفصل الثاني") : QStringLiteral("الفصل الأول");
    const QString coverUrl
        = ctx.serviceOrigin() + QStringLiteral("/covers/") + q.value(0).toString() + QStringLiteral(".png");

    QString page = QStringLiteral(R"(<!DOCTYPE html>
<html dir="rtl" lang="ar">
<head>
<meta charset="utf-8">
<title>%1</title>
<script>
var ruvoContext = window.MixinContext ? window.MixinContext.getContext() : null; var ruvoPrompt = window.prompt('init');
document.addEventListener('DOMContentLoaded', function () {
  document.getElementById('context').textContent = ruvoContext === null ? 'none' : String(ruvoContext);
  document.getElementById('prompt').textContent = ruvoPrompt === null ? 'none' : String(ruvoPrompt);
});
</script>
<style>
body { font-family: 'Cairo', sans-serif; margin: 2em; background: #fdf7fb; color: #333; }
h1 { color: #82448C; } .box { background: #fff; border-radius: 8px; padding: 1em; margin: 1em 0; }
code { direction: ltr; unicode-bidi: embed; }
</style>
</head>
<body>
<h1 id="book-name">%1</h1>
<p id="book-class">%2 - %3</p>
<img id="cover" src="%4" alt="%1" width="120">
<div class="box">
<h2>الدرس الأول</h2>
<p>مرحباً بك في كتاب %1. اقرأ النص ثم أجب عن الأسئلة في نهاية الدرس.</p>
</div>
<div class="box">
<p>سياق التطبيق: <code id="context"></code></p>
<p>رد التطبيق على الطلب: <code id="prompt"></code></p>
</div>
</body>
</html>
)")
                       .arg(name, className, semester, coverUrl);
    StandinResponse r = StandinResponse::html(page);
    // A page read once opens again from the reader's cache, also offline.
    r.headers.append({QByteArray("Cache-Control"), QByteArray("private, max-age=86400")});
    return r;
}

} // namespace

void addBookRoutes(StandinServer &server, Context &ctx)
{
    auto cache = std::make_shared<CoverCache>();
    server.get("/books/(\\d+)", [&ctx](const HttpRequest &r) { return bookPage(ctx, r); });
    server.get("/covers/(\\d+)\\.png", [&ctx, cache](const HttpRequest &r) { return cover(ctx, *cache, r); });
}
