#pragma once

#include "services/http/http_client.h"

#include <QString>
#include <QUrl>
#include <optional>

// The client's calls to the Lahza payment gateway. The secret key is the bearer
// credential of both calls; it is never written to a log.
namespace LahzaGateway {

struct Transaction
{
    QString email;
    QString userId;
    qint64 amount = 0; // hundredths of the displayed currency unit
    qint64 planId = 0;
};

// The bearer value: "Bearer " and the key, or "Bearer null" when there is none.
QByteArray authorization(const std::optional<QString> &secretKey);
// email, amount, metadata[user_id], metadata[plan_id], form-encoded in that order.
QByteArray initializeBody(const Transaction &transaction);
// The amount for a plan's price: price × 100, 0 without a price.
// No value when the price is negative or the amount would not fit in 64 bits:
// such a price is refused rather than sent wrapped around.
std::optional<qint64> amountFor(std::optional<qint64> price);

// POST <base>/transaction/initialize with the legacy client's settings and request log.
void initialize(const QUrl &base, const std::optional<QString> &secretKey, const Transaction &transaction,
    QObject *context, HttpCallback done);
// GET <base>/transaction/verify/<reference> through a plain client: no time-outs of
// its own, no log; statuses outside 200..299 fail.
void verify(const QUrl &base, const QString &reference, const std::optional<QString> &secretKey, QObject *context,
    HttpCallback done);
// True only for exactly <base>/close.
bool isClosingAddress(const QUrl &base, const QString &address);

} // namespace LahzaGateway
