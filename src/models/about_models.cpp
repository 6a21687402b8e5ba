#include "about_models.h"

#include "utils/html_text.h"

namespace {

// The member read as HTML and kept as its bare text; markup too long to be a
// page fails the answer.
std::optional<QString> plain(JsonReader &r, std::string_view key)
{
    const std::optional<QString> html = r.text(key);
    if (!html)
        return std::nullopt;
    std::optional<QString> text = HtmlText::plainText(*html);
    if (!text)
        r.reject(key, QStringLiteral("HTML longer than %1 characters").arg(HtmlText::maxInputChars));
    return text;
}

} // namespace

Page Page::fromJson(JsonReader &r)
{
    Page p;
    p.id = r.text("id");
    p.title = plain(r, "title");
    p.content = plain(r, "content");
    p.addedBy = r.text("added_by");
    p.date = r.text("date");
    p.image = r.text("image");
    p.active = r.text("active");
    return p;
}

QByteArray Page::toJson() const
{
    return JsonObjectWriter()
        .add("id", id)
        .add("title", title)
        .add("content", content)
        .add("added_by", addedBy)
        .add("date", date)
        .add("image", image)
        .add("active", active)
        .finish();
}

AboutResponse AboutResponse::fromJson(JsonReader &r)
{
    AboutResponse m;
    m.status = r.text("status");
    m.page = r.object<Page>("page");
    return m;
}

QByteArray AboutResponse::toJson() const
{
    JsonObjectWriter w;
    w.add("status", status);
    if (page)
        w.addRaw("page", page->toJson());
    else
        w.addRaw("page", "null");
    return w.finish();
}
