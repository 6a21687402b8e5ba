/*
 * Rewrites HTML into a flat form in one forward scan. A Flattener walks the input with a cursor,
 * copies the text between pieces of markup and drops tags and comments. Raw-text and plaintext
 * elements are re-emitted with their content unchanged. Breaks from block ends and <br> are
 * counted, and they are written only before the next non-space text and only once some body text
 * exists. A single "<body>" goes in at the first content that falls outside the head. readMarkup()
 * stores the span of the last tag name in shared fields, which run() and startTag() then read.
 */
#include "html_flattener.h"

#include <algorithm>

namespace {

// Only an ASCII letter after "<" or "</" starts a tag, so "<1" stays text.
bool isAsciiAlpha(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The whitespace set used in tags. Vertical tab and non-ASCII spaces are not part of it.
bool isTagSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

// Normal content is parsed as markup. RawText runs until its end tag, and PlainText runs to the
// end of the input.
enum class Content { Normal, RawText, PlainText };

// Elements whose content the tokenizer reads as text up to their end tag.
Content contentOf(QStringView name)
{
    // noscript is not among them: gumbo parses its content as markup.
    static const char *const raw[] = {"title", "textarea", "script", "style", "xmp", "iframe", "noembed", "noframes"};
    for (const char *r : raw) {
        if (name.compare(QLatin1String(r), Qt::CaseInsensitive) == 0)
            return Content::RawText;
    }
    if (name.compare(QLatin1String("plaintext"), Qt::CaseInsensitive) == 0)
        return Content::PlainText;
    return Content::Normal;
}

// Elements drawn as blocks: the end of one is a line break in the text.
bool isBlock(QStringView name)
{
    static const char *const blocks[] = {"p", "div", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5",
        "h6", "blockquote", "pre", "table", "tr", "section", "article", "header", "footer", "aside", "nav", "main",
        "address", "figure", "figcaption"};
    for (const char *b : blocks) {
        if (name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Start tags the standard places in the head when they come before any body content.
bool belongsInHead(QStringView name)
{
    static const char *const head[] = {"html", "head", "base", "basefont", "bgsound", "link", "meta", "noframes",
        "script", "style", "template", "title", "noscript"};
    for (const char *h : head) {
        if (name.compare(QLatin1String(h), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Holds the scan's state: the input, the output being built, the cursor and the span of the last
// tag name. The cursor only moves forward, so one object serves one run() call.
class Flattener
{
public:
    explicit Flattener(QStringView in)
        : m_in(in)
    {
        m_out.reserve(in.size());
    }

    QString run()
    {
        // Marks where the current stretch of text began. It moves past each piece of markup.
        qsizetype textStart = 0;
        while (m_at < m_in.size()) {
            if (m_in[m_at] != QLatin1Char('<')) {
                ++m_at;
                continue;
            }
            const qsizetype markup = m_at;
            const Markup kind = readMarkup();
            // readMarkup() has moved m_at just past the "<", so the scan goes on inside the same
            // stretch of text.
            if (kind == Markup::NotMarkup)
                continue; // a lone "<" is text
            // Text before the markup is written before the markup takes effect, so breaks that
            // this tag owes land before the text that follows it.
            emitText(m_in.mid(textStart, markup - textStart));
            if (kind == Markup::StartTag)
                startTag();
            else if (kind == Markup::EndTag && isBlock(tagName()))
                m_breaks = std::max(m_breaks, 1);
            textStart = m_at;
        }
        // Whatever follows the last piece of markup is text as well.
        emitText(m_in.mid(textStart));
        return m_out;
    }

private:
    enum class Markup { NotMarkup, StartTag, EndTag, Comment };

    // Valid only right after readMarkup() has returned StartTag or EndTag.
    QStringView tagName() const { return m_in.mid(m_nameStart, m_nameEnd - m_nameStart); }

    void emitText(QStringView text)
    {
        if (text.isEmpty())
            return;
        // Owed breaks are written only before non-space text, and only if text was written
        // earlier. Breaks at the start therefore vanish, and whitespace-only text between blocks
        // is dropped. For example, "<p>a</p>\n<p>b</p>" gives "<body>a\nb".
        if (m_breaks > 0) {
            // Space around the breaks between blocks is not content.
            qsizetype start = 0;
            while (start < text.size() && isTagSpace(text[start]))
                ++start;
            if (start == text.size())
                return;
            text = text.mid(start);
            if (m_wroteText)
                m_out += QString(m_breaks, QLatin1Char('\n'));
            m_breaks = 0;
        }
        // Non-space text seen before any body tag opens the body.
        if (!m_inBody) {
            for (QChar c : text) {
                if (!isTagSpace(c)) {
                    enterBody();
                    break;
                }
            }
        }
        m_out += text;
        // Becomes true at the first body text that holds a non-space character, and then stays
        // true.
        if (m_inBody && !m_wroteText)
            m_wroteText = std::any_of(text.begin(), text.end(), [](QChar c) { return !isTagSpace(c); });
    }

    // Writes "<body>" at most once.
    void enterBody()
    {
        if (!m_inBody)
            m_out += QLatin1String("<body>");
        m_inBody = true;
    }

    // Reads the markup at m_at ("<..."); moves past it.
    Markup readMarkup()
    {
        const qsizetype open = m_at;
        const qsizetype n = m_in.size();
        // A "<" at the very end of the input is text.
        if (open + 1 >= n) {
            m_at = open + 1;
            return Markup::NotMarkup;
        }
        const QChar next = m_in[open + 1];
        // "<!--" opens a comment. Any other "<!", such as a doctype, is dropped up to the next
        // ">".
        if (next == QLatin1Char('!')) {
            if (m_in.mid(open + 2, 2) == QLatin1String("--"))
                return skipComment(open + 4);
            return skipBogusComment(open + 2);
        }
        // "<?" is dropped up to the next ">".
        if (next == QLatin1Char('?'))
            return skipBogusComment(open + 1);
        // "</" followed by a letter is an end tag and "</>" vanishes. "</" followed by anything
        // else is dropped up to the next ">".
        if (next == QLatin1Char('/')) {
            if (open + 2 < n && isAsciiAlpha(m_in[open + 2])) {
                m_nameStart = open + 2;
                return skipTag(Markup::EndTag);
            }
            if (open + 2 < n && m_in[open + 2] == QLatin1Char('>')) {
                m_at = open + 3; // "</>" is dropped
                return Markup::Comment;
            }
            return skipBogusComment(open + 2);
        }
        if (isAsciiAlpha(next)) {
            m_nameStart = open + 1;
            return skipTag(Markup::StartTag);
        }
        // Any other character after "<", such as a space or a digit, leaves the "<" as text.
        m_at = open + 1;
        return Markup::NotMarkup;
    }

    Markup skipComment(qsizetype from)
    {
        // "<!-->" and "<!--->" end at once; otherwise at "-->" (or the end).
        if (m_in.mid(from, 1) == QLatin1String(">")) {
            m_at = from + 1;
            return Markup::Comment;
        }
        if (m_in.mid(from, 2) == QLatin1String("->")) {
            m_at = from + 2;
            return Markup::Comment;
        }
        // An unclosed comment swallows the rest of the input.
        const qsizetype end = m_in.indexOf(QLatin1String("-->"), from);
        m_at = end < 0 ? m_in.size() : end + 3;
        return Markup::Comment;
    }

    // Drops everything up to and including the next ">", or everything to the end when no ">"
    // follows.
    Markup skipBogusComment(qsizetype from)
    {
        const qsizetype end = m_in.indexOf(QLatin1Char('>'), from);
        m_at = end < 0 ? m_in.size() : end + 1;
        return Markup::Comment;
    }

    // A tag up to its ">" outside quoted attribute values; a tag cut by the end
    // of the input is dropped, as the standard does.
    Markup skipTag(Markup kind)
    {
        const qsizetype n = m_in.size();
        qsizetype p = m_nameStart;
        // The name ends at whitespace, "/" or ">", so "<br/>" gives "br".
        while (p < n && !isTagSpace(m_in[p]) && m_in[p] != QLatin1Char('/') && m_in[p] != QLatin1Char('>'))
            ++p;
        m_nameEnd = p;
        // Attributes: a quote opens a value only right after "=" (and spaces).
        bool afterEquals = false;
        while (p < n) {
            const QChar c = m_in[p];
            if (c == QLatin1Char('>')) {
                m_at = p + 1;
                return kind;
            }
            // A quote right after "=" skips to its matching quote, so the ">" in title="a>b" does
            // not end the tag. An unclosed quote runs to the end of the input.
            if (afterEquals && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
                const qsizetype close = m_in.indexOf(c, p + 1);
                if (close < 0)
                    break;
                p = close + 1;
                afterEquals = false;
                continue;
            }
            // Spaces leave afterEquals set, so "= 'x'" still opens a value. Any other character
            // clears it, so a quote inside an unquoted value is treated as a plain character.
            if (c == QLatin1Char('='))
                afterEquals = true;
            else if (!isTagSpace(c))
                afterEquals = false;
            ++p;
        }
        // No ">" was found, so the cursor goes to the end and the tag counts as a comment, which
        // emits nothing.
        m_at = n;
        return Markup::Comment;
    }

    void startTag()
    {
        const QStringView name = tagName();
        // Each <br> owes one more break, so consecutive ones add up.
        if (name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0)
            ++m_breaks;
        // Any tag that is not in the head list opens the body, even before any text appears.
        if (!belongsInHead(name))
            enterBody();
        const Content content = contentOf(name);
        if (content == Content::Normal)
            return;
        // Raw-text and plaintext elements are written back as a lowercase start tag with no
        // attributes.
        const QString lower = name.toString().toLower();
        m_out += QLatin1Char('<') + lower + QLatin1Char('>');
        // plaintext has no end, so all the remaining input is copied as it is.
        if (content == Content::PlainText) {
            m_out += m_in.mid(m_at);
            m_at = m_in.size();
            return;
        }
        // Text up to "</name" followed by a space, "/" or ">", or the end.
        qsizetype p = m_at;
        // The end tag is searched for without regard to case. A match such as "</scripts" is
        // passed over, because the character that follows must end the name.
        const QString closing = QStringLiteral("</") + lower;
        while (true) {
            const qsizetype end = m_in.indexOf(closing, p, Qt::CaseInsensitive);
            // Without a fitting end tag, the rest of the input becomes the element's content.
            if (end < 0) {
                m_out += m_in.mid(m_at);
                m_at = m_in.size();
                return;
            }
            const qsizetype after = end + closing.size();
            if (after >= m_in.size() || isTagSpace(m_in[after]) || m_in[after] == QLatin1Char('/')
                || m_in[after] == QLatin1Char('>')) {
                m_out += m_in.mid(m_at, end - m_at);
                m_out += closing + QLatin1Char('>');
                // The cursor goes back to the end tag so that readMarkup() moves past it, reading
                // its quotes and attributes as it would for any tag.
                m_at = end;
                readMarkup(); // past the end tag
                return;
            }
            p = after;
        }
    }

    QStringView m_in;
    QString m_out;
    qsizetype m_at = 0;
    qsizetype m_nameStart = 0;
    qsizetype m_nameEnd = 0;
    // Set once "<body>" is written. Until then, text and start tags may still belong to the head.
    bool m_inBody = false;
    bool m_wroteText = false;
    int m_breaks = 0; // line breaks owed before the next text
};

} // namespace

namespace HtmlFlattener {

// Each call uses a fresh Flattener.
QString flatten(QStringView html)
{
    return Flattener(html).run();
}

} // namespace HtmlFlattener
