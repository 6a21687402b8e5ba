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

// The text of the body, tags dropped and character references decoded once
// ("&amp;lt;b&amp;gt;" is the text "&lt;b&gt;"); no value when the input is
// longer than maxInputChars.
std::optional<QString> bodyText(const QString &html);

} // namespace HtmlText
