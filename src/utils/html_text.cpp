#include "html_text.h"

#include <gumbo.h>

#include <memory>

namespace {

void appendText(const GumboNode *node, QByteArray &out)
{
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        out += node->v.text.text;
        break;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboVector &children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            appendText(static_cast<const GumboNode *>(children.data[i]), out);
        break;
    }
    default:
        break; // comments, the document node
    }
}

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
    explicit Parsed(const QString &html)
        : utf8(html.toUtf8())
        , output(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size())))
    {
    }
    ~Parsed() { gumbo_destroy_output(&kGumboDefaultOptions, output); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    QByteArray utf8; // gumbo points into it
    GumboOutput *output;
};

} // namespace

namespace HtmlText {

QString bodyText(const QString &html)
{
    Parsed parsed(html);
    QByteArray text;
    if (const GumboNode *body = childElement(parsed.output->root, GUMBO_TAG_BODY))
        appendText(body, text);
    return QString::fromUtf8(text);
}

QString documentText(const QString &html)
{
    Parsed parsed(html);
    QByteArray text;
    appendText(parsed.output->root, text);
    return QString::fromUtf8(text);
}

QString plainText(const QString &html)
{
    return documentText(bodyText(html));
}

} // namespace HtmlText
