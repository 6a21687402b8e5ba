#include "logging.h"

#include <QRegularExpression>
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
    QStringLiteral("public_key"), QStringLiteral("auth"), QStringLiteral("code"), QStringLiteral("password")};

bool isSecretName(QStringView name)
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

// True when a secret's name follows a quote (a JSON member), an ampersand or the
// start (a form field), followed by a quote or an equals sign: a superset of what
// the expressions of body() replace.
static bool namesSecret(const QByteArray &text)
{
    static const QByteArrayList names = {"access_token", "token", "secret_key", "public_key", "auth", "code", "password"};
    const char *begin = text.constData();
    const char *end = begin + text.size();
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; };
    auto secretAt = [&](const char *p) {
        if (p >= end)
            return false;
        const char first = lower(*p);
        if (first != 'a' && first != 't' && first != 's' && first != 'c' && first != 'p')
            return false;
        for (const QByteArray &name : names) {
            const qsizetype n = name.size();
            if (name[0] != first || end - p <= n || (p[n] != '"' && p[n] != '='))
                continue;
            qsizetype k = 1;
            while (k < n && lower(p[k]) == name[k])
                ++k;
            if (k == n)
                return true;
        }
        return false;
    };
    if (secretAt(begin))
        return true;
    for (const char *p = begin; p < end; ++p) {
        if ((*p == '"' || *p == '&') && secretAt(p + 1))
            return true;
    }
    return false;
}

QByteArray body(const QByteArray &text)
{
    static const QString names = QStringLiteral("(?i:access_token|token|secret_key|public_key|auth|code|password)");
    // JSON members: "name": "value" (or a number, which a token must not be either)
    static const QRegularExpression json(
        QStringLiteral(R"re(("%1"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+-]*))re").arg(names));
    // Form fields: name=value
    static const QRegularExpression form(
        QStringLiteral(R"re((^|&)(%1=)[^&]*)re").arg(names));
    // Most bodies (a list of books, say) name no secret at all: leave those as they
    // are, found in one pass without converting the text.
    if (!namesSecret(text))
        return text;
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

void requestLog(const QString &text)
{
    if (!lcHttp().isInfoEnabled())
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
