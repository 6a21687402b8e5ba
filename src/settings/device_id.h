#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace DeviceId {

// The machine's stable identifier, or the empty text when the platform has none.
QString read();
// The same, handed over on the next turn of the event loop.
void read(QObject *context, std::function<void(const QString &)> done);

} // namespace DeviceId
