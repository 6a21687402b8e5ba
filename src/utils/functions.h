#pragma once

#include <QObject>
#include <QRgb>
#include <QString>

#include <functional>

class CommonFunctions
{
public:
    // The machine's stable identifier, or the empty text when the platform has none.
    static QString getDeviceID();
    // The same, handed over on the next turn of the event loop.
    static void getDeviceID(QObject *context, std::function<void(const QString &)> done);

    // "#RRGGBB" or "RRGGBB" (opaque) or "AARRGGBB"; anything else is transparent.
    static QRgb getColorFromString(const QString &text);
};
