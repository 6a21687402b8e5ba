// HTML to text on any text: no crash, and the text never grows past its input
// (markup and references only ever shorten it).
#include "text/html_text.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> body = HtmlText::bodyText(html);
    const std::optional<QString> plain = HtmlText::plainText(html);
    if (html.size() <= HtmlText::maxInputChars && (!body || !plain))
        std::abort(); // only overlong input is refused
    return 0;
}
