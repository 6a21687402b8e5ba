/*
 * Reads JSON answers through simdjson's DOM and writes request bodies as JSON text. JsonDocument
 * owns the parser and the parsed root, so every reader, cursor and list taken from it must not
 * outlive it. JsonReader walks one object; child readers share the root's error state, the first
 * type error is kept with its dotted path, and after it every read returns no value. simdjson
 * handles are held in raw byte buffers through load and store, and JsonObjectWriter appends
 * members to a byte array that finish() closes.
 */
#include "json_reader.h"

#include <simdjson.h>

#include <cstring>
#include <new>

namespace dom = simdjson::dom;

struct JsonDocument::Impl
{
    // The parser owns the parsed data; root and every element taken from it refer into the parser.
    dom::parser parser;
    dom::element root;
};

JsonDocument::JsonDocument()
    : d(std::make_unique<Impl>())
{ }
JsonDocument::~JsonDocument() = default;

std::shared_ptr<const JsonDocument> JsonDocument::parse(const QByteArray &bytes, QString *error)
{
    std::shared_ptr<JsonDocument> doc(new JsonDocument);
    // The client reads answers into buffers with room for the parser's padding;
    // then the bytes are parsed where they are instead of copied once more.
    const bool padded = bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    // The last argument is simdjson's realloc_if_needed: true only when the buffer lacks
    // SIMDJSON_PADDING spare bytes, in which case the parser copies the input first; a buffer
    // whose capacity equals its size is always copied.
    const auto code = doc->d->parser.parse(bytes.constData(), size_t(bytes.size()), !padded).get(doc->d->root);
    if (code != simdjson::SUCCESS) {
        if (error)
            *error = QStringLiteral("not JSON: ") + QString::fromUtf8(simdjson::error_message(code));
        // A failed parse gives a null pointer, with the message set only when error was given.
        return {};
    }
    return doc;
}

bool JsonDocument::isObject() const
{
    return d->root.type() == dom::element_type::OBJECT;
}

namespace {

// These asserts stop the build if a simdjson handle grows past two pointers or stops being
// trivially copyable, which load and store rely on to copy handles as raw bytes.
static_assert(sizeof(dom::object) <= 2 * sizeof(void *));
static_assert(sizeof(dom::array::iterator) <= 2 * sizeof(void *));
static_assert(std::is_trivially_copyable_v<dom::object>);
static_assert(std::is_trivially_copyable_v<dom::array::iterator>);

template<class T, class Raw> T load(const Raw &raw)
{
    T value;
    // memcpy, rather than a cast of the buffer, keeps the copy well defined whatever the alignment
    // of raw.bytes.
    std::memcpy(static_cast<void *>(&value), raw.bytes, sizeof(T));
    return value;
}

template<class T, class Raw> void store(Raw &raw, const T &value)
{
    std::memcpy(raw.bytes, static_cast<const void *>(&value), sizeof(T));
}

QString typeName(dom::element_type type)
{
    switch (type) {
    case dom::element_type::ARRAY:
        return QStringLiteral("array");
    case dom::element_type::OBJECT:
        return QStringLiteral("object");
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
        return QStringLiteral("integer");
    case dom::element_type::DOUBLE:
        return QStringLiteral("number with fraction or exponent");
    case dom::element_type::STRING:
        return QStringLiteral("text");
    case dom::element_type::BOOL:
        return QStringLiteral("boolean");
    case dom::element_type::NULL_VALUE:
        return QStringLiteral("null");
    }
    // Reached only for a type value outside the listed ones.
    return QStringLiteral("unknown");
}

QString expected(const char *what, dom::element_type got)
{
    return QStringLiteral("expected %1, got %2").arg(QLatin1String(what), typeName(got));
}

QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

std::variant<QString, ReadError> LazyTextList::at(qsizetype i) const
{
    const QString where = m_path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
    // An index outside the list is reported under the indexed path, such as tags[5], without
    // failing the reader that made the list.
    if (i < 0 || i >= m_items.size())
        return ReadError {where, QStringLiteral("no such element")};
    const Item &item = m_items.at(i);
    // A non-text element fails only when asked for, with its type as recorded when the list was
    // read.
    if (!item.text)
        return ReadError {where, QStringLiteral("expected text, got ") + item.jsonType};
    return *item.text;
}

// A root reader points at its own error state, which all its children share.
JsonReader::JsonReader(const JsonDocument &document)
    : m_state(&m_ownState)
{
    dom::object object;
    // A root that is not an object leaves m_valid false and records the error under the empty
    // path, so every later read returns no value.
    if (document.d->root.get_object().get(object) == simdjson::SUCCESS) {
        store(m_object, object);
        m_valid = true;
    } else {
        failHere(expected("object", document.d->root.type()));
    }
}

// A child shares its parent's error state and stays invalid until enterObject or nextObject gives
// it an object; its key and index, when set, name it in paths.
JsonReader::JsonReader(JsonReader *parent, std::string_view key, qsizetype index)
    : m_state(parent->m_state)
    , m_parent(parent)
    , m_key(key)
    , m_index(index)
{ }

// Finds a member; false when it is missing or null (the field stays empty).
#define RUVO_MEMBER(key, var)                                                                                          \
    if (!m_valid || failed())                                                                                          \
        return std::nullopt;                                                                                           \
    dom::element var;                                                                                                  \
    if (!find(key, &var) || var.is_null())                                                                             \
        return std::nullopt;

static_assert(sizeof(dom::object::iterator) <= 2 * sizeof(void *));
static_assert(std::is_trivially_copyable_v<dom::object::iterator>);

bool JsonReader::find(std::string_view key, void *out)
{
    // Always from the start, so that a repeated key gives its first value
    // whatever was read before.
    const dom::object object = load<dom::object>(m_object);
    auto *element = static_cast<dom::element *>(out);
    // Each lookup scans the members in order, so reading n keys from an object of m members costs
    // about n times m comparisons.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key_equals(key)) {
            *element = it.value();
            return true;
        }
    }
    return false;
}

std::optional<QString> JsonReader::text(std::string_view key)
{
    RUVO_MEMBER(key, e)
    std::string_view s;
    if (e.get_string().get(s) != simdjson::SUCCESS) {
        fail(key, expected("text", e.type()));
        return std::nullopt;
    }
    return toQString(s);
}

std::optional<qint64> JsonReader::integer(std::string_view key)
{
    RUVO_MEMBER(key, e)
    if (e.type() != dom::element_type::INT64) {
        // simdjson types an integer as UINT64 only when it is beyond the int64 range, so that case
        // is told as out of range; 1.0 is a DOUBLE and reported as the wrong type.
        fail(key,
            e.type() == dom::element_type::UINT64 ? QStringLiteral("integer out of range")
                                                  : expected("integer", e.type()));
        return std::nullopt;
    }
    return qint64(int64_t(e));
}

std::optional<bool> JsonReader::boolean(std::string_view key)
{
    RUVO_MEMBER(key, e)
    bool b = false;
    if (e.get_bool().get(b) != simdjson::SUCCESS) {
        fail(key, expected("boolean", e.type()));
        return std::nullopt;
    }
    return b;
}

std::optional<LazyTextList> JsonReader::lazyTexts(std::string_view key)
{
    RUVO_MEMBER(key, e)
    dom::array array;
    if (e.get_array().get(array) != simdjson::SUCCESS) {
        fail(key, expected("array", e.type()));
        return std::nullopt;
    }
    LazyTextList list;
    // The list keeps the member's path so at() can name the element it fails on.
    list.m_path = path(key);
    // Every element is converted now; only the error of a non-text element waits until at() asks
    // for it.
    for (dom::element item : array) {
        std::string_view s;
        if (item.get_string().get(s) == simdjson::SUCCESS)
            list.m_items.push_back({toQString(s), QStringLiteral("text")});
        else
            list.m_items.push_back({std::nullopt, typeName(item.type())});
    }
    return list;
}

bool JsonReader::enterObject(std::string_view key, JsonReader &child)
{
    // The lambda gives the macro's return std::nullopt a place to return to; a missing or null
    // member gives false with no error, while a wrong type gives false and records one, so callers
    // tell them apart through failed().
    auto member = [&]() -> std::optional<bool> {
        RUVO_MEMBER(key, e)
        dom::object object;
        if (e.get_object().get(object) != simdjson::SUCCESS) {
            fail(key, expected("object", e.type()));
            return std::nullopt;
        }
        store(child.m_object, object);
        child.m_valid = true;
        return true;
    };
    return member().has_value();
}

bool JsonReader::enterArray(std::string_view key, Cursor &cursor)
{
    auto member = [&]() -> std::optional<bool> {
        RUVO_MEMBER(key, e)
        dom::array array;
        if (e.get_array().get(array) != simdjson::SUCCESS) {
            fail(key, expected("array", e.type()));
            return std::nullopt;
        }
        // The cursor holds begin and end as raw bytes, and sizeHint holds the element count.
        store(cursor.iterator, array.begin());
        store(cursor.end, array.end());
        cursor.sizeHint = qsizetype(array.size());
        return true;
    };
    return member().has_value();
}

bool JsonReader::atEnd(const Cursor &cursor)
{
    // The iterators offer != only, so the end test is its negation.
    return !(load<dom::array::iterator>(cursor.iterator) != load<dom::array::iterator>(cursor.end));
}

bool JsonReader::nextObject(Cursor &cursor, JsonReader &child)
{
    // The caller must check atEnd first; the cursor is advanced before the type check, so a
    // non-object element is passed over and its failure recorded through child.
    auto it = load<dom::array::iterator>(cursor.iterator);
    dom::element e = *it;
    ++it;
    store(cursor.iterator, it);
    dom::object object;
    if (e.get_object().get(object) != simdjson::SUCCESS) {
        // child's path carries its index when it was built with one, such as items[2], so the
        // error names the element.
        child.failHere(expected("object", e.type()));
        return false;
    }
    store(child.m_object, object);
    child.m_valid = true;
    return true;
}

#undef RUVO_MEMBER

void JsonReader::fail(std::string_view key, const QString &message)
{
    // Only the first error is kept, since later reads run on a tree that has already failed.
    if (!failed())
        m_state->error = ReadError {path(key), message};
}

void JsonReader::failHere(const QString &message)
{
    if (!failed())
        m_state->error = ReadError {path(), message};
}

// Example: a child built with key "items" and index 2 under a root reader, asked for key "price",
// gives items[2].price; the root has no parent, so its own part is empty.
QString JsonReader::path(std::string_view key) const
{
    QString own;
    if (m_parent) {
        own = m_parent->path();
        if (!m_key.empty()) {
            if (!own.isEmpty())
                own += QLatin1Char('.');
            own += toQString(m_key);
        }
        if (m_index >= 0)
            own += QLatin1Char('[') + QString::number(m_index) + QLatin1Char(']');
    }
    if (!key.empty()) {
        if (!own.isEmpty())
            own += QLatin1Char('.');
        own += toQString(key);
    }
    return own;
}

// ---- writing

void JsonObjectWriter::key(std::string_view k)
{
    // More than one byte means a member already follows the opening brace that finish() closes, so
    // a comma separates the next one.
    if (m_out.size() > 1)
        m_out += ',';
    m_out += '"';
    // The key is copied without escaping, so it must hold no quote, backslash or control
    // character.
    m_out.append(k.data(), qsizetype(k.size()));
    m_out += "\":";
}

void JsonObjectWriter::appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Bytes of 0x80 and above reach the default branch with u above 0x20, so UTF-8 sequences pass
    // through unescaped.
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

JsonObjectWriter &JsonObjectWriter::add(std::string_view k, const std::optional<QString> &value)
{
    key(k);
    if (value)
        appendString(m_out, *value);
    else
        m_out += "null";
    return *this;
}

JsonObjectWriter &JsonObjectWriter::add(std::string_view k, std::optional<qint64> value)
{
    key(k);
    m_out += value ? QByteArray::number(*value) : QByteArrayLiteral("null");
    return *this;
}

JsonObjectWriter &JsonObjectWriter::add(std::string_view k, std::optional<bool> value)
{
    key(k);
    m_out += value ? (*value ? "true" : "false") : "null";
    return *this;
}

JsonObjectWriter &JsonObjectWriter::addRaw(std::string_view k, const QByteArray &json)
{
    key(k);
    // The text goes in unchecked, so it must already be one valid JSON value.
    m_out += json;
    return *this;
}

QByteArray JsonObjectWriter::finish()
{
    m_out += '}';
    // m_out is moved out, so the writer holds nothing after finish.
    return std::move(m_out);
}

// Items must already be JSON texts, joined by commas; an empty list gives [].
QByteArray JsonObjectWriter::array(const QList<QByteArray> &items)
{
    QByteArray out = QByteArrayLiteral("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += items.at(i);
    }
    out += ']';
    return out;
}
