#include "lahza_gateway.h"

#include "services/http/form_client.h"

#include <QtNumeric>

namespace {

QString origin(const QUrl &base)
{
    QString text = base.toString();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace

namespace LahzaGateway {

QByteArray authorization(const std::optional<QString> &secretKey)
{
    return QByteArrayLiteral("Bearer ") + (secretKey ? secretKey->toUtf8() : QByteArrayLiteral("null"));
}

std::optional<qint64> amountFor(std::optional<qint64> price)
{
    qint64 amount = 0;
    if (price.value_or(0) < 0 || qMulOverflow(price.value_or(0), qint64(100), &amount))
        return std::nullopt;
    return amount;
}

QByteArray initializeBody(const Transaction &t)
{
    return FormEncoding::encodeMap({
        {QStringLiteral("email"), t.email},
        {QStringLiteral("amount"), FormValue(t.amount)},
        {QStringLiteral("metadata"),
            FormFields {{QStringLiteral("user_id"), t.userId}, {QStringLiteral("plan_id"), FormValue(t.planId)}}},
    });
}

void initialize(const QUrl &base, const std::optional<QString> &secretKey, const Transaction &transaction,
    QObject *context, HttpCallback done)
{
    FormClient helper;
    helper.addHeader(QByteArrayLiteral("Authorization"), authorization(secretKey));
    HttpClient::post(helper.options(), origin(base) + QStringLiteral("/transaction/initialize"),
        initializeBody(transaction), FormClient::defaultContentType(), context, std::move(done));
}

void verify(const QUrl &base, const QString &reference, const std::optional<QString> &secretKey, QObject *context,
    HttpCallback done)
{
    HttpOptions plain;
    plain.connectTimeoutMs = 0;
    plain.receiveTimeoutMs = 0;
    plain.lowestAcceptedStatus = 200;
    plain.firstRefusedStatus = 300;
    plain.log = false;
    plain.addHeader(QByteArrayLiteral("Authorization"), authorization(secretKey));
    // The reference comes from the gateway's answer (and from disk): one path
    // segment, whatever characters it holds.
    HttpClient::get(plain,
        origin(base) + QStringLiteral("/transaction/verify/") + QString::fromLatin1(QUrl::toPercentEncoding(reference)),
        context, std::move(done));
}

bool isClosingAddress(const QUrl &base, const QString &address)
{
    return address == origin(base) + QStringLiteral("/close");
}

} // namespace LahzaGateway
