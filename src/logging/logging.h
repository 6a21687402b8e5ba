#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include "logging/body_mask.h"
#include "records/form_fields.h"

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcNav)
Q_DECLARE_LOGGING_CATEGORY(lcNotice)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcDiag)
Q_DECLARE_LOGGING_CATEGORY(lcScreen)

namespace Mask {

// Every log path that may carry a secret goes through these helpers.
QString secret(const QString &value);
QString authorizationValue(const QString &value);
// True for the names whose values are secrets wherever they appear: "access_token",
// "token", "secret_key", "public_key", "auth", "code", "password", "access_code",
// "reference" (any case).
bool isSecretName(QStringView name);
bool isSecretName(QLatin1StringView name);
// True for the names whose values may appear in a log: what the service's
// answers carry about classes, books, plans and the exchange itself, never
// anything about a person ("name", "email", "phone", ... are not on it).
bool isShownName(QStringView name);
bool isShownName(QLatin1StringView name);
// A header value for a log: "Authorization" (and cookies) masked, others as they are.
QString header(const QByteArray &name, const QByteArray &value);
// A URL for a log: no user name or password, the values of query items masked unless shown.
QString url(const QUrl &url);
// Form fields for a diagnostic line, "name: value" joined by ", ", values
// masked unless shown.
QString fields(const FormFields &fields);
// A value about a person (an address, a name) for a diagnostic line.
QString personal(const QString &value);

} // namespace Mask

// Writes one diagnostic line "prefix + text", e.g. diag("plans==> ", ...).
void diag(const QString &prefix, const QString &text);

// Writes lines of the HTTP request log (category "ruvo.http", debug level: off
// unless asked for). Callers mask through Mask before writing.
void requestLog(const QString &text);
// The same for text already in UTF-8, written as its parts one after the other
// (a long answer is neither widened nor copied to write it).
void requestLogBytes(const QByteArray &text, const QByteArray &more = {});
