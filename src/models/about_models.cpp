/*
 * Turns a page's HTML members into plain text for the Page record.
 */
#include "about_models.h"

#include "text/html_text.h"

std::optional<QString> Page::plainText(JsonReader &r, std::string_view key)
{
    const std::optional<QString> html = r.text(key);
    if (!html)
        return std::nullopt;
    std::optional<QString> text = HtmlText::plainText(*html);
    // When HtmlText yields no text, the key is rejected with the length limit, and the empty
    // result is still returned.
    if (!text)
        r.reject(key, QStringLiteral("HTML longer than %1 characters").arg(HtmlText::maxInputChars));
    return text;
}
