#include "catalogue_models.h"

namespace {

// Writes each book's own JSON in list order and joins the results into one array.
QByteArray bookList(const QList<Book> &books)
{
    QList<QByteArray> items;
    items.reserve(books.size());
    for (const Book &b : books)
        items.push_back(b.toJson());
    return JsonObjectWriter::array(items);
}

} // namespace

// Reads and writes the catalogue records key by key: books, classes and teachers directly, and the
// per-class book answer as nested objects and lists. Writing builds each level's JSON and splices
// it into its parent as raw text.
Book Book::fromJson(JsonReader &r)
{
    Book b;
    b.id = r.text("id");
    b.url = r.text("url");
    b.name = r.text("name");
    b.title = r.text("title");
    // The JSON key "class" is held in bookClass, and "semeter" in semester; toJson writes the same
    // keys back.
    b.bookClass = r.text("class");
    b.semester = r.text("semeter");
    b.img = r.text("img");
    return b;
}

QByteArray Book::toJson() const
{
    return JsonObjectWriter()
        .add("id", id)
        .add("url", url)
        .add("name", name)
        .add("title", title)
        .add("class", bookClass)
        .add("semeter", semester)
        .add("img", img)
        .finish();
}

SchoolClass SchoolClass::fromJson(JsonReader &r)
{
    SchoolClass c;
    c.id = r.text("id");
    c.title = r.text("title");
    return c;
}

QByteArray SchoolClass::toJson() const
{
    return JsonObjectWriter().add("id", id).add("title", title).finish();
}

Teacher Teacher::fromJson(JsonReader &r)
{
    Teacher t;
    t.id = r.text("id");
    t.title = r.text("title");
    return t;
}

QByteArray Teacher::toJson() const
{
    return JsonObjectWriter().add("id", id).add("title", title).finish();
}

UserClassBooks UserClassBooks::fromJson(JsonReader &r)
{
    UserClassBooks b;
    // Each semester is a list of Book records read through the reader's list helper.
    b.first = r.objects<Book>("first");
    b.second = r.objects<Book>("second");
    return b;
}

QByteArray UserClassBooks::toJson() const
{
    JsonObjectWriter w;
    // A semester is written only when present, so an absent list leaves no member rather than an
    // empty array.
    if (first)
        w.addRaw("first", bookList(*first));
    if (second)
        w.addRaw("second", bookList(*second));
    return w.finish();
}

UserClassData UserClassData::fromJson(JsonReader &r)
{
    UserClassData d;
    d.status = r.text("status");
    d.data = r.object<UserClassBooks>("data");
    return d;
}

QByteArray UserClassData::toJson() const
{
    JsonObjectWriter w;
    w.add("status", status);
    // data is spliced in as the JSON text that UserClassBooks::toJson already built.
    if (data)
        w.addRaw("data", data->toJson());
    return w.finish();
}

ClassListData ClassListData::fromJson(JsonReader &r)
{
    ClassListData d;
    d.status = r.text("status");
    // Classes and teachers are kept as two separate lists, each in the answer's order.
    d.classes = r.objects<SchoolClass>("classes");
    d.teachers = r.objects<Teacher>("teachers");
    return d;
}
