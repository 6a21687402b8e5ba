#include "requesthead.h"
#include "httplimits.h"

#include <cctype>

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Field values may hold visible characters, blanks, tabs and bytes above
// 0x7F; never NUL or another control character.
bool isFieldValue(const QByteArray &s)
{
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
    }
    return true;
}

// The origin-form target: '/' then visible ASCII characters only.
bool isOriginTarget(const QByteArray &s)
{
    if (!s.startsWith('/'))
        return false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

bool isKnownMethod(const QByteArray &m)
{
    static const QByteArray known[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};
    for (const QByteArray &k : known) {
        if (m == k)
            return true;
    }
    return false;
}

bool hasToken(const QByteArray &listValue, const QByteArray &token)
{
    for (const QByteArray &item : listValue.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Optional white space around a field value: blanks and tabs only. Other
// bytes (a vertical tab, a form feed, a lone CR) stay and are refused.
QByteArray trimmedOws(const QByteArray &value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && (value[begin] == ' ' || value[begin] == '\t'))
        ++begin;
    while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t'))
        --end;
    return value.mid(begin, end - begin);
}

// This service answers on this computer only: a Host naming another one is
// a page elsewhere reaching it through a name that resolves here (DNS
// rebinding), and is refused.
bool isThisComputer(const QByteArray &host)
{
    QByteArray name = host.toLower();
    if (const qsizetype colon = name.lastIndexOf(':'); colon > name.lastIndexOf(']')) {
        const QByteArray port = name.mid(colon + 1);
        bool digits = !port.isEmpty() && port.size() <= 5;
        for (char c : port)
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            return false;
        name.truncate(colon);
    }
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

QByteArray chopLineEnd(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

QByteArray RequestHead::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

qsizetype requestHeadEnd(const QByteArray &buffer)
{
    // Skip empty lines before the request line.
    qsizetype start = 0;
    while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n'))
        ++start;
    if (start == buffer.size())
        return -1;
    const qsizetype lf = buffer.indexOf("\n\n", start);
    const qsizetype crlf = buffer.indexOf("\n\r\n", start);
    if (lf < 0 && crlf < 0)
        return -1;
    if (crlf < 0 || (lf >= 0 && lf < crlf))
        return lf + 2;
    return crlf + 3;
}

std::variant<RequestHead, HeadError> parseRequestHead(const QByteArray &rawHead, const HttpLimits &limits)
{
    if (rawHead.size() > limits.maxHeaderBytes)
        return HeadError {431, "Request header fields too large"};
    qsizetype start = 0;
    while (start < rawHead.size() && (rawHead[start] == '\r' || rawHead[start] == '\n'))
        ++start;
    QList<QByteArray> lines = rawHead.mid(start).split('\n');
    // The head ends with a blank line: drop it and the empty piece after it.
    while (!lines.isEmpty() && chopLineEnd(lines.last()).isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return HeadError {400, "Empty request"};

    // Request line: METHOD SP target SP HTTP/x.y, nothing more.
    const QByteArray requestLine = chopLineEnd(lines.takeFirst());
    if (requestLine.size() > limits.maxRequestLineBytes)
        return HeadError {414, "URI too long"};
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]))
        return HeadError {400, "Malformed request line"};
    const QByteArray &method = parts[0];
    const QByteArray &target = parts[1];
    const QByteArray &version = parts[2];
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.'
        || !std::isdigit(static_cast<unsigned char>(version[5]))
        || !std::isdigit(static_cast<unsigned char>(version[7])))
        return HeadError {400, "Malformed HTTP version"};
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return HeadError {505, "HTTP version not supported"};
    if (!isKnownMethod(method))
        return HeadError {501, "Method not implemented"};
    if (!isOriginTarget(target))
        return HeadError {400, "Malformed request target"};

    RequestHead head;
    head.method = method;
    head.http10 = version == "HTTP/1.0";
    head.url = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!head.url.isValid() || !head.url.isRelative() || !head.url.host().isEmpty())
        return HeadError {400, "Malformed request target"};

    if (lines.size() > limits.maxHeaderCount)
        return HeadError {431, "Too many header fields"};
    QByteArray contentLength;
    for (QByteArray line : lines) {
        line = chopLineEnd(line);
        if (line.isEmpty())
            return HeadError {400, "Malformed header section"};
        if (line.startsWith(' ') || line.startsWith('\t'))
            return HeadError {400, "Folded header line"};
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return HeadError {400, "Header line without a name and colon"};
        const QByteArray name = line.left(colon);
        if (!isToken(name))
            return HeadError {400, "Malformed header name"};
        const QByteArray value = trimmedOws(line.mid(colon + 1));
        if (!isFieldValue(value))
            return HeadError {400, "Control character in a header value"};
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (!contentLength.isNull() && contentLength != value)
                return HeadError {400, "Conflicting Content-Length"};
            contentLength = value;
        }
        head.headers.append({name, value});
    }

    // Any Transfer-Encoding line, an empty one too, is refused: framed by
    // Content-Length alone, a body can never hide a second request.
    qsizetype hosts = 0;
    for (const auto &h : std::as_const(head.headers)) {
        if (h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return HeadError {501, "Transfer codings are not accepted; send Content-Length"};
        if (h.first.compare("Host", Qt::CaseInsensitive) == 0)
            ++hosts;
    }
    if (hosts > 1 || (!head.http10 && hosts == 0) || (hosts == 1 && head.header("Host").isEmpty()))
        return HeadError {400, "Exactly one Host header is needed"};
    if (hosts == 1 && !isThisComputer(head.header("Host")))
        return HeadError {421, "This demo service answers on this computer only (Host 127.0.0.1 or localhost)"};
    if (!contentLength.isNull()) {
        bool ok = contentLength.size() <= 18 && !contentLength.isEmpty();
        for (char c : contentLength)
            ok = ok && c >= '0' && c <= '9';
        if (!ok)
            return HeadError {400, "Malformed Content-Length"};
        head.contentLength = contentLength.toLongLong();
    }
    const QByteArray connection = head.header("Connection");
    head.keepAlive = head.http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    head.expectContinue = !head.http10 && hasToken(head.header("Expect"), "100-continue");
    return head;
}
