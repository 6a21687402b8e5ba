#include "about_models.h"

#include "utils/html_text.h"

namespace {

std::optional<QString> plain(const std::optional<QString> &html)
{
    if (!html)
        return std::nullopt;
    return HtmlText::plainText(*html);
}

} // namespace

Page Page::fromJson(JsonReader &r)
{
    Page p;
    p.id = r.text("id");
    p.title = plain(r.text("title"));
    p.content = plain(r.text("content"));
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

AboutModel AboutModel::fromJson(JsonReader &r)
{
    AboutModel m;
    m.status = r.text("status");
    m.page = r.object<Page>("page");
    return m;
}

QByteArray AboutModel::toJson() const
{
    JsonObjectWriter w;
    w.add("status", status);
    if (page)
        w.addRaw("page", page->toJson());
    else
        w.addRaw("page", "null");
    return w.finish();
}
