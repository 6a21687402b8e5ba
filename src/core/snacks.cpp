/*
 * Logs each notice at its level, then hands it to the app-wide Notices instance for the snack bar;
 * with no instance only the log line is written.
 */
#include "snacks.h"

#include "logging/logging.h"
#include "notices.h"

void Snacks::error(const QString &message)
{
    qCCritical(lcNotice).noquote() << QStringLiteral("[Error] ") + message;
    if (Notices *notices = Notices::instance())
        notices->showSnack(Notices::SnackKind::Error, message);
}

void Snacks::success(const QString &message)
{
    qCInfo(lcNotice).noquote() << QStringLiteral("[Success] ") + message;
    if (Notices *notices = Notices::instance())
        notices->showSnack(Notices::SnackKind::Success, message);
}
