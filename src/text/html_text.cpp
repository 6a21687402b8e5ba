/*
 * Extracts plain text from HTML by flattening it first and then parsing the flat form with gumbo.
 * Parsed owns a UTF-8 copy and the parse tree for a single call, and frees the tree when it goes
 * out of scope. bodyText() collects the text under the body element, documentText() collects every
 * text node in the tree, and plainText() runs documentText() over the result of bodyText().
 */
#include "html_text.h"

#include "html_flattener.h"

#include <gumbo.h>

#include <vector>

namespace {

// The text of a node's subtree in document order, walked with a stack of our
// own (a flat document is shallow, but the walk does not rely on it).
void appendText(const GumboNode *root, QByteArray &out)
{
    // Children are pushed in reverse order, so the first child is popped first and document order
    // is kept without recursion.
    std::vector<const GumboNode *> pending {root};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            // Text, whitespace and CDATA nodes contribute their UTF-8 text unchanged.
            out += node->v.text.text;
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboVector &children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                pending.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
            break;
        }
        default:
            break; // comments, the document node
        }
    }
}

// Returns the first direct child element with the given tag, or null when there is none or the
// parent is null or not an element.
const GumboNode *childElement(const GumboNode *parent, GumboTag tag)
{
    if (!parent || parent->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    const GumboVector &children = parent->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag)
            return child;
    }
    return nullptr;
}

struct Parsed
{
    explicit Parsed(const QString &flat)
        : utf8(flat.toUtf8())
        , output(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size())))
    { }
    ~Parsed() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    // Declared before output, so it is built first. The tree points into this buffer, which must
    // outlive it.
    QByteArray utf8; // gumbo points into it
    GumboOutput *output;
};

} // namespace

namespace HtmlText {

std::optional<QString> bodyText(const QString &html)
{
    // Input longer than maxInputChars gives no result, as distinct from an empty text.
    if (html.size() > maxInputChars)
        return std::nullopt;
    Parsed parsed(HtmlFlattener::flatten(html));
    QByteArray text;
    // When the root has no body element child, the result is an empty text.
    if (const GumboNode *body = childElement(parsed.output->root, GUMBO_TAG_BODY))
        appendText(body, text);
    return QString::fromUtf8(text);
}

std::optional<QString> documentText(const QString &html)
{
    if (html.size() > maxInputChars)
        return std::nullopt;
    Parsed parsed(HtmlFlattener::flatten(html));
    QByteArray text;
    appendText(parsed.output->root, text);
    return QString::fromUtf8(text);
}

std::optional<QString> plainText(const QString &html)
{
    const std::optional<QString> body = bodyText(html);
    // The body's text is read as HTML a second time, so markup or character references left in it
    // are resolved once more. For example, "&amp;lt;" becomes "&lt;" in the first pass and "<" in
    // the second.
    return body ? documentText(*body) : std::nullopt;
}

} // namespace HtmlText
