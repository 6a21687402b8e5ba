#include "logging.h"

#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcApp, "ruvo.app")
Q_LOGGING_CATEGORY(lcConfig, "ruvo.config")
Q_LOGGING_CATEGORY(lcStore, "ruvo.store")
Q_LOGGING_CATEGORY(lcNav, "ruvo.nav")
Q_LOGGING_CATEGORY(lcNotice, "ruvo.notice")
Q_LOGGING_CATEGORY(lcHttp, "ruvo.http")
Q_LOGGING_CATEGORY(lcDiag, "ruvo.diag")

namespace Mask {

QString secret(const QString &value)
{
    // Only whether a value is there is useful in a log; never any of its characters.
    return value.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<masked>");
}

QString authorizationValue(const QString &value)
{
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    if (space < 0)
        return secret(value);
    return value.left(space + 1) + secret(value.mid(space + 1));
}

QByteArray body(const QByteArray &text)
{
    static const QString names = QStringLiteral("access_token|token|secret_key|auth|code|password");
    // JSON members: "name": "value"
    static const QRegularExpression json(
        QStringLiteral(R"re(("(?:%1)"\s*:\s*)"(?:[^"\\]|\\.)*")re").arg(names));
    // Form fields: name=value
    static const QRegularExpression form(
        QStringLiteral(R"re((^|&)((?:%1)=)[^&]*)re").arg(names));
    QString s = QString::fromUtf8(text);
    s.replace(json, QStringLiteral("\\1\"<masked>\""));
    s.replace(form, QStringLiteral("\\1\\2<masked>"));
    return s.toUtf8();
}

} // namespace Mask

void diag(const QString &prefix, const QString &text)
{
    qCDebug(lcDiag).noquote() << prefix + text;
}
