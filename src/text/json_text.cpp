#include "json_text.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>

namespace {

void appendFraction(QString &out, double value)
{
    // Shortest digits that read back as the same double, without exponent.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    out += text;
}

void appendValue(QString &out, simdjson::dom::element element)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::OBJECT: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto field : simdjson::dom::object(element)) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
            out += QStringLiteral(": ");
            appendValue(out, field.value);
        }
        out += QLatin1Char('}');
        break;
    }
    case Type::ARRAY: {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto item : simdjson::dom::array(element)) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendValue(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case Type::STRING: {
        const std::string_view text(element);
        out += QString::fromUtf8(text.data(), qsizetype(text.size()));
        break;
    }
    case Type::INT64:
        out += QString::number(int64_t(element));
        break;
    case Type::UINT64:
        out += QString::number(uint64_t(element));
        break;
    case Type::DOUBLE:
        appendFraction(out, double(element));
        break;
    case Type::BOOL:
        out += bool(element) ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case Type::NULL_VALUE:
        out += QStringLiteral("null");
        break;
    }
}

} // namespace

std::optional<QString> JsonText::write(const QByteArray &json)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(json.constData(), size_t(json.size())).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    QString out;
    appendValue(out, root);
    return out;
}
