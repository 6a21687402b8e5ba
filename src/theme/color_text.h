#pragma once

#include <QRgb>
#include <QString>

// A colour the service writes as text: "#RRGGBB" or "RRGGBB" (opaque) or
// "AARRGGBB"; anything else is transparent.
QRgb colorFromText(const QString &text);
