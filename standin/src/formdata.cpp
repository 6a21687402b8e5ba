/*
 * Turns a request body into a map from field name to text, choosing the parser by media type:
 * multipart/form-data through its boundary, URL-encoded pairs, or a JSON object whose scalar
 * members become strings. Each parser stops after kMaxFormFields parts, pairs or members. Because
 * results go into a QMap, a repeated name keeps its last value. Unknown types give an empty map. A
 * malformed multipart body keeps the fields read before the fault, while a malformed JSON body
 * gives none.
 */
#include "formdata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUrl>

QByteArray multipartBoundary(const QByteArray &contentType)
{
    // Parameters follow the media type after ';', so index 0 is skipped. The key is matched
    // case-insensitively, and "boundary=" with nothing after it is ignored because the size must
    // exceed 9.
    const QList<QByteArray> params = contentType.split(';');
    for (int i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed();
        if (p.size() > 9 && p.left(9).toLower() == "boundary=") {
            QByteArray b = p.mid(9).trimmed();
            // Surrounding quotes are stripped: boundary="abc" gives abc.
            if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"'))
                b = b.mid(1, b.size() - 2);
            return b;
        }
    }
    return {};
}

namespace {

// Value of `name="..."` inside a Content-Disposition header value.
QByteArray dispositionParam(const QByteArray &disposition, const QByteArray &param)
{
    const QByteArray key = param + '=';
    qsizetype pos = 0;
    while ((pos = disposition.indexOf(key, pos)) >= 0) {
        // The parameter must start after ';' or blank, so that "filename="
        // is not read as "name=".
        if (pos > 0 && disposition[pos - 1] != ';' && disposition[pos - 1] != ' ' && disposition[pos - 1] != '\t') {
            pos += key.size();
            continue;
        }
        qsizetype start = pos + key.size();
        // A quoted value ends at the next quote, and with no closing quote there is no value. An
        // unquoted value runs to the next ';' or the end and is trimmed, so name=a ; gives a.
        if (start < disposition.size() && disposition[start] == '"') {
            const qsizetype end = disposition.indexOf('"', start + 1);
            if (end < 0)
                return {};
            return disposition.mid(start + 1, end - start - 1);
        }
        qsizetype end = disposition.indexOf(';', start);
        if (end < 0)
            end = disposition.size();
        return disposition.mid(start, end - start).trimmed();
    }
    return {};
}

} // namespace

QMap<QString, QString> parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QMap<QString, QString> fields;
    if (boundary.isEmpty())
        return fields;
    // Starting at the first delimiter skips any preamble before it.
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    int parts = 0;
    // parts++ counts every delimiter visited, the closing one included, so at most kMaxFormFields
    // parts are read.
    while (pos >= 0 && parts++ < kMaxFormFields) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        // Skip the rest of the delimiter line.
        const qsizetype lineEnd = body.indexOf('\n', pos);
        if (lineEnd < 0)
            break;
        const qsizetype partStart = lineEnd + 1;
        // A part with no delimiter after it means the input was cut short, and parsing ends there
        // with the fields read so far.
        const qsizetype next = body.indexOf(delimiter, partStart);
        if (next < 0)
            break;
        QByteArray part = body.mid(partStart, next - partStart);
        // The line break before the next delimiter belongs to the delimiter.
        if (part.endsWith("\r\n"))
            part.chop(2);
        else if (part.endsWith('\n'))
            part.chop(1);

        // Headers and content are split at the first blank line, whichever of CRLF CRLF or LF LF
        // comes first; a part using only "\n\n" gets sepLen 2.
        qsizetype headerEnd = part.indexOf("\r\n\r\n");
        qsizetype sepLen = 4;
        const qsizetype lfEnd = part.indexOf("\n\n");
        if (headerEnd < 0 || (lfEnd >= 0 && lfEnd < headerEnd)) {
            headerEnd = lfEnd;
            sepLen = 2;
        }
        QByteArray headers;
        QByteArray content;
        if (headerEnd >= 0) {
            headers = part.left(headerEnd);
            content = part.mid(headerEnd + sepLen);
        } else {
            headers = part; // headers without content
        }
        QByteArray name;
        for (const QByteArray &rawLine : headers.split('\n')) {
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            // Only Content-Disposition gives the field name, and other headers are passed over. A
            // part with a filename is stored as text like any other part.
            if (line.left(colon).trimmed().toLower() == "content-disposition")
                name = dispositionParam(line.mid(colon + 1).trimmed(), "name");
        }
        if (!name.isEmpty())
            fields.insert(QString::fromUtf8(name), QString::fromUtf8(content));
        pos = next;
    }
    return fields;
}

QMap<QString, QString> parseUrlEncoded(const QByteArray &body)
{
    QMap<QString, QString> fields;
    int pairs = 0;
    // Empty pieces from "&&" or a trailing '&' are skipped and do not count against
    // kMaxFormFields.
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        if (pairs++ >= kMaxFormFields)
            break;
        const qsizetype eq = pair.indexOf('=');
        // A pair with no '=' becomes a name with an empty value, so "flag" gives flag -> "".
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // '+' becomes a blank before percent-decoding, so %2B still decodes to a literal '+'.
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.insert(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return fields;
}

std::optional<QJsonObject> readJsonObject(const QByteArray &body)
{
    // Every member has one colon outside strings.
    int members = 0;
    bool inString = false;
    // Colons inside strings are not counted, and the character after each backslash is skipped so
    // that \" does not end the string. The count is an upper bound on the members, used to reject
    // the body before QJsonDocument parses it.
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ':' && ++members > kMaxFormFields) {
            return std::nullopt;
        }
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Arrays, scalars and syntax errors all give nullopt.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QMap<QString, QString> readFormFields(const QByteArray &contentType, const QByteArray &body)
{
    // Only the media type picks the parser, compared in lower case without its parameters, so
    // "Application/JSON; charset=utf-8" is read as JSON.
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    if (type == "multipart/form-data")
        return parseMultipart(body, multipartBoundary(contentType));
    if (type == "application/x-www-form-urlencoded")
        return parseUrlEncoded(body);
    if (type == "application/json") {
        QMap<QString, QString> fields;
        // A JSON body that is not an object, or is over the member cap, gives no fields, the same
        // as an empty object.
        const QJsonObject o = readJsonObject(body).value_or(QJsonObject());
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QJsonValue v = it.value();
            // Nested objects, arrays and nulls are dropped. Numbers use 17 significant digits, so
            // 0.1 becomes 0.10000000000000001 and 42 stays 42.
            if (v.isString())
                fields.insert(it.key(), v.toString());
            else if (v.isDouble())
                fields.insert(it.key(), QString::number(v.toDouble(), 'g', 17));
            else if (v.isBool())
                fields.insert(it.key(), v.toBool() ? "true" : "false");
        }
        return fields;
    }
    return {};
}
