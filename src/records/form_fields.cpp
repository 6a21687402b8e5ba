/*
 * Turns form values and maps into the bytes of an application/x-www-form-urlencoded body.
 * fromVariant picks the FormValue form of a variant, encodeComponent escapes one name or value,
 * and encodeMap joins the pairs, writing nested members as name%5Bmember%5D.
 */
#include "form_fields.h"

FormValue FormValue::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return FormValue(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        // Unsigned values go through text so that one above the qint64 range, such as
        // 18446744073709551615, keeps all its digits.
        return FormValue(QString::number(value.toULongLong()));
    default:
        return FormValue(value.toString());
    }
}

namespace FormEncoding {

QByteArray encodeComponent(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Three bytes per input byte is the longest possible output, reached when every byte becomes
    // %XX.
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // Each byte of a multibyte character is escaped on its own: é is C3 A9 in UTF-8 and
            // becomes %C3%A9.
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    return out;
}

namespace {

void appendPair(QByteArray &out, const QByteArray &name, const FormValue &value)
{
    if (!out.isEmpty())
        out += '&';
    out += name;
    if (!value.isAbsent()) {
        out += '=';
        out += encodeComponent(*value.text());
    }
}

} // namespace

QByteArray encodeMap(const UrlFormMap &map)
{
    QByteArray out;
    for (const UrlFormField &field : map) {
        const QByteArray name = encodeComponent(field.name);
        if (!field.nested) {
            appendPair(out, name, field.value);
            continue;
        }
        // A nested field with no members adds nothing, not even its name.
        for (const FormField &member : field.members)
            appendPair(out, name + "%5B" + encodeComponent(member.name) + "%5D", member.value);
    }
    return out;
}

} // namespace FormEncoding
