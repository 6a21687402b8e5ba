#pragma once

#include <QString>

namespace HtmlText {

// The text of an HTML fragment read with the lenient parsing of the HTML
// standard: the text of the body, tags dropped and character references decoded.
QString bodyText(const QString &html);
// The text of the whole document (head included) of an HTML fragment.
QString documentText(const QString &html);
// Markup removed twice, so that markup stored escaped as character references
// ("&lt;p&gt;") comes out as bare text too.
QString plainText(const QString &html);

} // namespace HtmlText
