#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes a JSON text out in the plain notation the service keeps as a card
// payment's details: an object as "{name: value, name: value}", an array as
// "[a, b]", texts bare (no quotes, no escapes), integers in decimal, fractions
// in their shortest decimal form with at least one digit after the point,
// true/false/null as words. Members keep the order in which they were written.
namespace JsonText {

// Empty when the bytes are not JSON.
std::optional<QString> write(const QByteArray &json);

} // namespace JsonText
