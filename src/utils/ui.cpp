#include "ui.h"

#include "core/notices.h"
#include "logging.h"

void Ui::ErrorSnackBar(const QString &message)
{
    qCCritical(lcNotice).noquote() << QStringLiteral("[Error] ") + message;
    if (Notices *notices = Notices::instance())
        notices->showSnack(Notices::SnackKind::Error, message);
}

void Ui::log(const QString &prefix, const QString &text)
{
    diag(prefix, text);
}

void Ui::SuccessSnackBar(const QString &message)
{
    qCInfo(lcNotice).noquote() << QStringLiteral("[Success] ") + message;
    if (Notices *notices = Notices::instance())
        notices->showSnack(Notices::SnackKind::Success, message);
}
