#include "logging.h"

#include <QUrlQuery>

#include <cstdio>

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

static const QStringList secretNames = {
    QStringLiteral("access_token"), QStringLiteral("token"), QStringLiteral("secret_key"),
    QStringLiteral("public_key"), QStringLiteral("auth"), QStringLiteral("code"), QStringLiteral("password"),
    QStringLiteral("access_code"), QStringLiteral("reference")};

bool isSecretName(QStringView name)
{
    for (const QString &secretName : secretNames) {
        if (name.compare(secretName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isSecretName(QLatin1StringView name)
{
    for (const QString &secretName : secretNames) {
        if (name.compare(secretName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString header(const QByteArray &name, const QByteArray &value)
{
    const QString text = QString::fromLatin1(value);
    if (name.compare("authorization", Qt::CaseInsensitive) == 0
        || name.compare("proxy-authorization", Qt::CaseInsensitive) == 0)
        return authorizationValue(text);
    if (name.compare("cookie", Qt::CaseInsensitive) == 0 || name.compare("set-cookie", Qt::CaseInsensitive) == 0
        || isSecretName(QString::fromLatin1(name)))
        return secret(text);
    return text;
}

QString url(const QUrl &address)
{
    if (!address.hasQuery())
        return address.toString();
    QStringList items;
    const auto pairs = QUrlQuery(address).queryItems(QUrl::FullyEncoded);
    for (const auto &item : pairs) {
        const bool hide = isSecretName(QUrl::fromPercentEncoding(item.first.toUtf8()));
        items += item.first + QLatin1Char('=') + (hide ? secret(item.second) : item.second);
    }
    return address.toString(QUrl::RemoveQuery | QUrl::RemoveFragment) + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

QString fields(const FormFields &list)
{
    QStringList parts;
    for (const FormField &field : list) {
        const QString value = field.value.isAbsent() ? QStringLiteral("null") : *field.value.text();
        parts += field.name + QStringLiteral(": ") + (isSecretName(field.name) ? secret(value) : value);
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace Mask

void diag(const QString &prefix, const QString &text)
{
    qCDebug(lcDiag).noquote() << prefix + text;
}

void requestLog(const QString &text)
{
    if (!lcHttp().isInfoEnabled())
        return;
    requestLogBytes(text.toUtf8());
}

void requestLogBytes(const QByteArray &text, const QByteArray &more)
{
    if (!lcHttp().isInfoEnabled())
        return;
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fwrite(more.constData(), 1, size_t(more.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
