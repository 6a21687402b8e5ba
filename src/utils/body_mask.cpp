#include "body_mask.h"

#include "logging.h"

#include <QLatin1StringView>

namespace {

constexpr qsizetype longestSecretName = 16; // longer names are never secret names
const QByteArray masked = QByteArrayLiteral("\"<masked>\"");

// A short name gathered from the text, compared without allocating.
struct Name
{
    char bytes[longestSecretName];
    qsizetype size = 0;
    bool fits = true;
    void add(char c)
    {
        if (size < longestSecretName)
            bytes[size++] = c;
        else
            fits = false;
    }
    bool isSecret() const { return fits && size > 0 && Mask::isSecretName(QLatin1StringView(bytes, size)); }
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
    explicit Scanner(const QByteArray &text) : m_in(text), m_p(text.constData()), m_end(m_p + text.size()) {}

    QByteArray run()
    {
        const char *p = m_p;
        if (formFieldAt(p))
            p = m_resume;
        while (p < m_end) {
            if (*p == '"') {
                p = afterJsonString(p);
            } else if (*p == '&' && formFieldAt(p + 1)) {
                p = m_resume;
            } else {
                ++p;
            }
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
    // When it is a member name of a secret, masks the member's value.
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
        if (!name.isSecret())
            return p;
        const char *q = p;
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || *q != ':')
            return p;
        ++q;
        while (q < m_end && isSpace(*q))
            ++q;
        const char *valueEnd = endOfJsonValue(q);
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

    // A form field "name=value" starting at p whose name is a secret: masks
    // its value and sets m_resume after it.
    bool formFieldAt(const char *p)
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
        if (q >= m_end || *q != '=' || !name.isSecret())
            return false;
        ++q;
        const char *valueEnd = q;
        while (valueEnd < m_end && *valueEnd != '&')
            ++valueEnd;
        replace(q, valueEnd, QByteArrayLiteral("<masked>"));
        m_resume = valueEnd;
        return true;
    }

    const QByteArray &m_in;
    const char *m_p;
    const char *m_end;
    const char *m_copiedUpTo = m_p;
    const char *m_resume = nullptr;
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
