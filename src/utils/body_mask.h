#pragma once

#include <QByteArray>

namespace Mask {

// The secret values of a logged body masked, in one linear pass with no
// recursion and no regular expression, whatever the bytes are:
// - a JSON member whose name is a secret name (escapes in the name decoded) has
//   its value replaced whole by "<masked>", be it a text, a number, a literal,
//   an object or a list; a value that does not end (a cut body) is masked to the end;
// - a form field "name=value" (at the start or after "&", the name
//   percent-decoded) has everything up to the next "&" masked.
// A body that names no secret comes back as the same (shared) bytes.
QByteArray body(const QByteArray &body);

} // namespace Mask
