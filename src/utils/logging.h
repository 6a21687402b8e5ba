#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcNav)
Q_DECLARE_LOGGING_CATEGORY(lcNotice)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcDiag)

namespace Mask {

// Every log path that may carry a secret goes through these helpers.
QString secret(const QString &value);
QString authorizationValue(const QString &value);
// Masks the values of "access_token", "token", "secret_key" (and any other named
// members) wherever they occur in a JSON or form body; other text is kept as is.
QByteArray body(const QByteArray &body);

} // namespace Mask

// Writes one diagnostic line "prefix + text", e.g. diag("plans==> ", ...).
void diag(const QString &prefix, const QString &text);
