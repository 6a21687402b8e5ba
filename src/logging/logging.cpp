/*
 * Declares the program's logging categories and the Mask helpers that turn values, headers,
 * addresses and form fields into text for the log, plus the debug-level writers to the diag and
 * http categories. Names are judged against two case-insensitive lists: a secret name's value is
 * always masked, and any other value appears only when its name is a shown one.
 */
#include "logging.h"

#include <QUrlQuery>

#include <algorithm>

// Each category is named "ruvo.<area>", so a filter rule such as "ruvo.http.debug=true" turns on
// one area's debug output.
Q_LOGGING_CATEGORY(lcApp, "ruvo.app")
Q_LOGGING_CATEGORY(lcConfig, "ruvo.config")
Q_LOGGING_CATEGORY(lcStore, "ruvo.store")
Q_LOGGING_CATEGORY(lcNav, "ruvo.nav")
Q_LOGGING_CATEGORY(lcNotice, "ruvo.notice")
Q_LOGGING_CATEGORY(lcHttp, "ruvo.http")
Q_LOGGING_CATEGORY(lcDiag, "ruvo.diag")
Q_LOGGING_CATEGORY(lcScreen, "ruvo.screen")

namespace Mask {

QString secret(const QString &value)
{
    // Only whether a value is there is useful in a log; never any of its characters.
    return value.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<masked>");
}

// Keeps the scheme word up to the first space and masks the rest: "Bearer abc123" gives "Bearer
// <masked>", "Bearer " gives "Bearer <empty>", and a value with no space is masked whole.
QString authorizationValue(const QString &value)
{
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    if (space < 0)
        return secret(value);
    return value.left(space + 1) + secret(value.mid(space + 1));
}

// Compared in any case, so "Password" or "CODE" also counts as secret.
static const QStringList secretNames = {QStringLiteral("access_token"), QStringLiteral("token"),
    QStringLiteral("secret_key"), QStringLiteral("public_key"), QStringLiteral("auth"), QStringLiteral("code"),
    QStringLiteral("password"), QStringLiteral("access_code"), QStringLiteral("reference")};

// Whether the list holds the name, in any case.
template<class View> static bool holds(const QStringList &names, View name)
{
    // A linear scan; the view is captured by value, and the template serves both QStringView and
    // QLatin1StringView callers.
    return std::any_of(names.cbegin(), names.cend(),
        [name](const QString &known) { return name.compare(known, Qt::CaseInsensitive) == 0; });
}

bool isSecretName(QStringView name)
{
    return holds(secretNames, name);
}

// The Latin-1 overload lets the body scanner compare bytes it gathered in a fixed buffer without
// first making a QString.
bool isSecretName(QLatin1StringView name)
{
    return holds(secretNames, name);
}

// Only values of these names are written out by url, fields and the body scanner; a name absent
// here has its value masked.
static const QStringList shownNames = {
    // the exchange
    QStringLiteral("success"), QStringLiteral("status"), QStringLiteral("message"), QStringLiteral("error"),
    QStringLiteral("Action"), QStringLiteral("page"), QStringLiteral("limit"), QStringLiteral("token_type"),
    QStringLiteral("expires_in"),
    // records' identities, kinds and times
    QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("tag"), QStringLiteral("class"),
    QStringLiteral("class_id"), QStringLiteral("plan_id"), QStringLiteral("semeter"), QStringLiteral("semester"),
    QStringLiteral("active"), QStringLiteral("is_active"), QStringLiteral("is_enabled"), QStringLiteral("date"),
    QStringLiteral("add_date"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
    QStringLiteral("deleted_at"), QStringLiteral("expires_at"), QStringLiteral("first"), QStringLiteral("second"),
    // books and covers
    QStringLiteral("title"), QStringLiteral("img"), QStringLiteral("image"),
    // plans
    QStringLiteral("price"), QStringLiteral("currency"), QStringLiteral("signup_fee"), QStringLiteral("tier"),
    QStringLiteral("quantity"), QStringLiteral("trial_period"), QStringLiteral("trial_interval"),
    QStringLiteral("trial_mode"), QStringLiteral("invoice_period"), QStringLiteral("invoice_interval"),
    QStringLiteral("grace_period"), QStringLiteral("grace_interval"), QStringLiteral("redeemer_type"),
    QStringLiteral("description")};

bool isShownName(QStringView name)
{
    return holds(shownNames, name);
}

bool isShownName(QLatin1StringView name)
{
    return holds(shownNames, name);
}

QString personal(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<hidden>");
}

// Authorization headers keep their scheme; cookies and any header whose name is a secret name are
// masked whole, so a header "Token: x" gives "<masked>"; all others are returned as they are.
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
    // A page or an answer may hand over an address of any length.
    constexpr qsizetype longest = 300;
    // Applied after masking: a text over 300 characters keeps its first 300 and gains an ellipsis.
    const auto bounded
        = [](const QString &text) { return text.size() <= longest ? text : text.left(longest) + QStringLiteral("…"); };
    // Only web addresses are written out: a local path or another scheme's
    // text (file:///home/<name>/…, mailto:…) may name the user or hold anything.
    const QString scheme = address.scheme().toLower();
    // For example "mailto:x" gives "mailto:<masked>", and an address with no scheme gives "<no
    // scheme><masked>".
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return (scheme.isEmpty() ? QStringLiteral("<no scheme>") : scheme + QLatin1Char(':'))
            + QStringLiteral("<masked>");
    const QUrl::FormattingOptions bare = QUrl::RemoveUserInfo | QUrl::RemoveFragment;
    if (!address.hasQuery())
        return bounded(address.toString(bare));
    QStringList items;
    // FullyEncoded keeps names and values as they were sent; a name is decoded only for the
    // lookup, so "%69d" still matches "id". "?id=5&token=abc" gives "?id=5&token=<masked>", and an
    // empty hidden value gives "<empty>".
    const auto pairs = QUrlQuery(address).queryItems(QUrl::FullyEncoded);
    for (const auto &item : pairs) {
        const bool hide = !isShownName(QUrl::fromPercentEncoding(item.first.toUtf8()));
        items += item.first + QLatin1Char('=') + (hide ? secret(item.second) : item.second);
    }
    return bounded(address.toString(bare | QUrl::RemoveQuery) + QLatin1Char('?') + items.join(QLatin1Char('&')));
}

QString fields(const FormFields &list)
{
    QStringList parts;
    for (const FormField &field : list) {
        const QString value = field.value.isAbsent() ? QStringLiteral("null") : *field.value.text();
        // An absent value is written as null whatever its name; a present one is shown only when
        // its name is shown and not secret.
        const bool show = field.value.isAbsent() || (isShownName(field.name) && !isSecretName(field.name));
        parts += field.name + QStringLiteral(": ") + (show ? value : secret(value));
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
    qCDebug(lcHttp).noquote() << text;
}

void requestLogBytes(const QByteArray &text, const QByteArray &more)
{
    // Returns before the two byte arrays are joined and converted when ruvo.http debug output is
    // off.
    if (!lcHttp().isDebugEnabled())
        return;
    qCDebug(lcHttp).noquote() << QString::fromUtf8(text + more);
}
