#pragma once

#include <QString>

// One linear pass of the HTML tokenizer's rules over markup: the text and the
// text-only elements (title, textarea, script, style, xmp, iframe, noembed,
// noframes, plaintext) are kept, every other tag, comment and
// doctype is dropped; the end of a block element and a <br> become line
// breaks between the texts around them. "<body>" is written before the first content that the
// standard puts in the body, so that a later title or script stays there.
namespace HtmlFlattener {

QString flatten(QStringView html);

} // namespace HtmlFlattener
