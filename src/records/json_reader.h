#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

// Strict reading of service answers.
//
// A member named twice or more is read from its first occurrence, wherever it
// stands. A missing member or a null leaves a field empty; any other JSON type than the
// one asked for fails the whole answer (no conversion between texts and numbers),
// and an integer must be written without fraction or exponent ("5", never "5.0"
// or "5e0"). The first failure is kept with the path of the member at fault,
// e.g. "data.user.active: expected integer".

struct ReadError
{
    QString path; // "data.first[2].id"; empty for the answer itself
    QString message; // "expected text, got number"
    QString toString() const { return path.isEmpty() ? message : path + QStringLiteral(": ") + message; }
};

// A record, or why the answer could not be read: never both.
template<class T> using ReadResult = std::variant<T, ReadError>;

// One parsed JSON text. Readers point into it, so it must outlive them.
class JsonDocument
{
public:
    // Parses bytes; empty pointer (and *error set) when they are not JSON.
    static std::shared_ptr<const JsonDocument> parse(const QByteArray &bytes, QString *error = nullptr);
    ~JsonDocument();
    bool isObject() const;

private:
    JsonDocument();
    friend class JsonReader;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A list of texts whose elements are checked only when one is taken
// (the per-field messages of a refused registration).
class LazyTextList
{
public:
    struct Item
    {
        std::optional<QString> text; // empty when the element is not a JSON string
        QString jsonType; // the element's JSON type
    };
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The element at i as text, or the failure when it is not a JSON string.
    std::variant<QString, ReadError> at(qsizetype i) const;
    std::variant<QString, ReadError> first() const { return at(0); }
    // True when the element at i is a JSON null.
    bool isNullAt(qsizetype i) const
    {
        return i >= 0 && i < m_items.size() && m_items.at(i).jsonType == QLatin1String("null");
    }

private:
    friend class JsonReader;
    QString m_path;
    QList<Item> m_items;
};

class JsonReader
{
public:
    // Reads the root of a document; it must be a JSON object.
    explicit JsonReader(const JsonDocument &document);
    JsonReader(const JsonReader &) = delete;
    JsonReader &operator=(const JsonReader &) = delete;

    std::optional<QString> text(std::string_view key);
    std::optional<qint64> integer(std::string_view key);
    std::optional<bool> boolean(std::string_view key);
    std::optional<LazyTextList> lazyTexts(std::string_view key);

    // A member that must be an object, read by R::fromJson(JsonReader &).
    template<class R> std::optional<R> object(std::string_view key)
    {
        JsonReader child(this, key);
        if (!enterObject(key, child))
            return std::nullopt;
        return R::fromJson(child);
    }

    // A member that must be an array of objects, each read by R::fromJson. When
    // an element fails, the answer fails and the list keeps only the elements
    // read before it.
    template<class R> std::optional<QList<R>> objects(std::string_view key)
    {
        Cursor cursor;
        if (!enterArray(key, cursor))
            return std::nullopt;
        QList<R> out;
        out.reserve(cursor.sizeHint);
        for (qsizetype i = 0; !atEnd(cursor); ++i) {
            JsonReader child(this, key, i);
            if (!nextObject(cursor, child))
                break;
            R record = R::fromJson(child);
            if (failed())
                break;
            out.push_back(std::move(record));
        }
        return out;
    }

    // Fails the answer at a member whose value is of the right type but unusable.
    void reject(std::string_view key, const QString &message) { fail(key, message); }

    bool failed() const { return m_state->error.has_value(); }
    const std::optional<ReadError> &error() const { return m_state->error; }

private:
    struct State
    {
        std::optional<ReadError> error;
    };
    // Opaque room for a simdjson view (a document pointer and a tape index).
    struct alignas(void *) Raw
    {
        std::byte bytes[2 * sizeof(void *)];
    };
    struct Cursor
    {
        Raw iterator;
        Raw end;
        // The parser's count saturates at 16,777,215, so it only sizes the
        // list; the loop runs to the array's end.
        qsizetype sizeHint = 0;
    };

    JsonReader(JsonReader *parent, std::string_view key, qsizetype index = -1);
    // The member's value; false when the member is missing.
    bool find(std::string_view key, void *element);
    bool enterObject(std::string_view key, JsonReader &child);
    bool enterArray(std::string_view key, Cursor &cursor);
    bool nextObject(Cursor &cursor, JsonReader &child);
    static bool atEnd(const Cursor &cursor);
    void fail(std::string_view key, const QString &message);
    void failHere(const QString &message);
    QString path(std::string_view key = {}) const;

    State m_ownState;
    State *m_state;
    const JsonReader *m_parent = nullptr;
    std::string_view m_key;
    qsizetype m_index = -1;
    Raw m_object {}; // the object this reader reads
    bool m_valid = false;
};

// Reads a whole answer as record T (T::fromJson(JsonReader &)).
template<class T> ReadResult<T> readRecord(const JsonDocument &document)
{
    if (!document.isObject())
        return ReadError {QString(), QStringLiteral("expected a JSON object")};
    JsonReader reader(document);
    T record = T::fromJson(reader);
    if (reader.failed())
        return *reader.error();
    return record;
}

template<class T> ReadResult<T> readRecord(const QByteArray &json)
{
    QString error;
    const auto document = JsonDocument::parse(json, &error);
    if (!document)
        return ReadError {QString(), error};
    return readRecord<T>(*document);
}

// Writes a JSON object with its members in the order they are added; an empty
// field is written as null.
class JsonObjectWriter
{
public:
    JsonObjectWriter &add(std::string_view key, const std::optional<QString> &value);
    JsonObjectWriter &add(std::string_view key, std::optional<qint64> value);
    JsonObjectWriter &add(std::string_view key, std::optional<bool> value);
    // A member whose value is already JSON text (a nested record).
    JsonObjectWriter &addRaw(std::string_view key, const QByteArray &json);
    QByteArray finish();

    static QByteArray array(const QList<QByteArray> &items);
    static void appendString(QByteArray &out, const QString &text);

private:
    void key(std::string_view key);
    QByteArray m_out = QByteArrayLiteral("{");
};
