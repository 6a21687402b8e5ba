#pragma once

#include <QString>

#include <optional>

// Text of HTML from outside (an About page, say), bounded in time and memory
// whatever the markup: linear in the input, no recursion on its depth.
//
// The markup is first flattened by a single pass of the HTML tokenizer's rules:
// tags and comments are dropped, except the elements whose content is text to
// the HTML standard (title, textarea, script, style and the like), which are kept
// whole; a marker keeps them in the body when body content came first. Then
// gumbo, the HTML standard's parser, reads the flat markup, which decodes the
// character references exactly as the standard says. A flat document is at most
// four elements deep, so gumbo's cost is linear too.
namespace HtmlText {

// Longer inputs are refused: an About page is a few kilobytes.
constexpr qsizetype maxInputChars = 1024 * 1024;

// The text of the body, tags dropped and character references decoded;
// no value when the input is longer than maxInputChars.
std::optional<QString> bodyText(const QString &html);
// The text of the whole document (head included).
std::optional<QString> documentText(const QString &html);
// Markup removed twice, so that markup stored escaped as character references
// ("&lt;p&gt;") comes out as bare text too.
std::optional<QString> plainText(const QString &html);

} // namespace HtmlText
