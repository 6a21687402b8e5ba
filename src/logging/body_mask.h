#pragma once

#include <QByteArray>

namespace Mask {

// A body as it may be logged, in one linear pass with no recursion and no
// regular expression, whatever the bytes are. Only values of the shown names
// (Mask::isShownName) appear; everything else that could carry personal data
// or a secret is masked:
// - JSON: a member whose name is a secret name (escapes in the name decoded)
//   has its value replaced whole by "<masked>", be it a text, a number, a
//   literal, an object or a list; a value that does not end (a cut body) is
//   masked to the end. Any other member keeps its value only when its name is
//   a shown name; otherwise its text or number is masked and its object or list
//   is read member by member. Texts in lists are masked; true, false and null stay.
// - a form "name=value&...": values of names that are not shown are masked.
// - anything else (a page, plain text) becomes "<N bytes not shown>".
QByteArray body(const QByteArray &body);

} // namespace Mask
