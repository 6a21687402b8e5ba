/*
 * Reads QSysInfo's machine id as Latin-1 text, either directly or from a zero-delay timer tied to
 * a context object.
 */
#include "settings/device_id.h"

#include <QSysInfo>
#include <QTimer>

namespace DeviceId {

QString read()
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

void read(QObject *context, std::function<void(const QString &)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(read()); });
}

} // namespace DeviceId
