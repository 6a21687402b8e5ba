/*
 * Passes lines from QML screens to the shared diagnostic log unchanged.
 */
#include "screen_log.h"

#include "logging.h"

void ScreenLog::log(const QString &prefix, const QString &text)
{
    diag(prefix, text);
}
