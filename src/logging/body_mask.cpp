#include "body_mask.h"

#include "logging/logging.h"

#include <QLatin1StringView>

namespace {

constexpr qsizetype longestKnownName = 24; // longer names are neither secret nor allowed
const QByteArray masked = QByteArrayLiteral("\"<masked>\"");

// A short name gathered from the text, compared without allocating.
struct Name
{
    char bytes[longestKnownName];
    qsizetype size = 0;
    bool fits = true;
    void add(char c)
    {
        if (size < longestKnownName)
            bytes[size++] = c;
        else
            fits = false;
    }
    bool isSecret() const { return fits && size > 0 && Mask::isSecretName(QLatin1StringView(bytes, size)); }
    bool isShown() const { return fits && size > 0 && Mask::isShownName(QLatin1StringView(bytes, size)); }
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Scanner
{
public:
    explicit Scanner(const QByteArray &text)
        : m_in(text)
        , m_p(text.constData())
        , m_end(m_p + text.size())
    { }

    QByteArray run()
    {
        const char *p = m_p;
        while (p < m_end && isSpace(*p))
            ++p;
        if (p < m_end && (*p == '{' || *p == '[')) {
            while (p < m_end)
                p = *p == '"' ? afterJsonString(p) : p + 1;
        } else if (p < m_end && looksLikeForm(p)) {
            p = afterFormField(p);
            while (p < m_end)
                p = *p == '&' ? afterFormField(p + 1) : p + 1;
        } else if (p < m_end) {
            // Neither JSON nor a form (a page, plain text): nothing in it is known to be harmless.
            replace(
                m_p, m_end, QByteArrayLiteral("<%1 bytes not shown>").replace("%1", QByteArray::number(m_in.size())));
            m_copiedUpTo = m_end;
        }
        if (!m_changed)
            return m_in;
        m_out.append(m_copiedUpTo, m_end - m_copiedUpTo);
        return m_out;
    }

private:
    // Replaces [from, to) by the mask.
    void replace(const char *from, const char *to, const QByteArray &with)
    {
        if (!m_changed) {
            m_out.reserve(m_in.size());
            m_changed = true;
        }
        m_out.append(m_copiedUpTo, from - m_copiedUpTo);
        m_out.append(with);
        m_copiedUpTo = to;
    }

    // The end of the JSON string opening at p (past its closing quote), or m_end.
    // A member name decides its value: a secret's is masked whole; a shown name's
    // text or number stays; any other name's text or number is masked, and its
    // object or list is read on. A text that is not a member name (in a list) is masked.
    const char *afterJsonString(const char *open)
    {
        Name name;
        const char *p = open + 1;
        while (p < m_end && *p != '"') {
            char c = *p++;
            if (c == '\\' && p < m_end) {
                const char e = *p++;
                c = e;
                if (e == 'u') {
                    int code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = p < m_end ? hexValue(*p) : -1;
                        if (h < 0) {
                            code = -1;
                            break;
                        }
                        code = code * 16 + h;
                        ++p;
                    }
                    c = (code >= 0 && code < 0x80) ? char(code) : '\x01';
                }
            }
            if (name.fits)
                name.add(c);
        }
        if (p >= m_end)
            return m_end;
        ++p; // the closing quote
        const char *q = p;
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || *q != ':') {
            replace(open, p, masked);
            return p;
        }
        ++q;
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end)
            return m_end;
        if (name.isSecret()) {
            const char *valueEnd = endOfJsonValue(q);
            replace(q, valueEnd, masked);
            return valueEnd;
        }
        if (*q == '{' || *q == '[')
            return q; // read on inside
        const bool literal = *q == 't' || *q == 'f' || *q == 'n';
        const char *valueEnd = endOfJsonValue(q);
        if (!literal && !name.isShown())
            replace(q, valueEnd, masked);
        return valueEnd;
    }

    // The end of the JSON value starting at p; m_end when it does not end.
    const char *endOfJsonValue(const char *p) const
    {
        if (p >= m_end)
            return m_end;
        if (*p == '"')
            return endOfString(p);
        if (*p == '{' || *p == '[') {
            // Counted, not recursed: depth is outside input.
            qint64 depth = 0;
            while (p < m_end) {
                const char c = *p;
                if (c == '"') {
                    p = endOfString(p);
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return p + 1;
                ++p;
            }
            return m_end;
        }
        // A number or a literal: up to the next delimiter.
        while (p < m_end && *p != ',' && *p != '}' && *p != ']' && !isSpace(*p))
            ++p;
        return p;
    }

    const char *endOfString(const char *open) const
    {
        const char *p = open + 1;
        while (p < m_end) {
            if (*p == '\\')
                p += 2;
            else if (*p == '"')
                return p + 1;
            else
                ++p;
        }
        return m_end;
    }

    // True when the text at p starts as a form does: a name, then "=".
    bool looksLikeForm(const char *p) const
    {
        for (; p < m_end; ++p) {
            const char c = *p;
            if (c == '=')
                return true;
            const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                || c == '-' || c == '.' || c == '%' || c == '+' || c == '[' || c == ']';
            if (!nameChar)
                return false;
        }
        return false;
    }

    // The form field "name=value" starting at p: its value is masked unless the
    // name is a shown one. Returns where the field ends.
    const char *afterFormField(const char *p)
    {
        Name name;
        const char *q = p;
        while (q < m_end && *q != '=' && *q != '&' && name.fits) {
            char c = *q++;
            if (c == '%' && m_end - q >= 2 && hexValue(q[0]) >= 0 && hexValue(q[1]) >= 0) {
                c = char(hexValue(q[0]) * 16 + hexValue(q[1]));
                q += 2;
            } else if (c == '+') {
                c = ' ';
            }
            name.add(c);
        }
        while (q < m_end && *q != '=' && *q != '&')
            ++q; // a name too long to be known
        if (q >= m_end || *q != '=')
            return q;
        ++q;
        const char *valueEnd = q;
        while (valueEnd < m_end && *valueEnd != '&')
            ++valueEnd;
        if ((name.isSecret() || !name.isShown()) && valueEnd > q)
            replace(q, valueEnd, QByteArrayLiteral("<masked>"));
        return valueEnd;
    }

    const QByteArray &m_in;
    const char *m_p;
    const char *m_end;
    const char *m_copiedUpTo = m_p;
    QByteArray m_out;
    bool m_changed = false;
};

} // namespace

namespace Mask {

QByteArray body(const QByteArray &text)
{
    return Scanner(text).run();
}

} // namespace Mask
