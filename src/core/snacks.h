#pragma once

#include <QString>

// The two snack-bar notices. Each writes its log line and shows the notice
// through the notice overlay, which queues it behind any notice on screen.
namespace Snacks {
void error(const QString &message);
void success(const QString &message);
} // namespace Snacks
