/*
 * Converts a PendingPayment to and from the JSON object kept in the payments file. The state is
 * written as a lowercase name, and stateFromName maps it back by trying each known state in turn,
 * so the two helpers agree only while both list the same states. fromJson accepts a record only
 * with a known state, a non-empty reference and a numeric amount; any other missing member falls
 * back to a default, such as "visa" for the method.
 */
#include "pending_payment.h"

namespace {

QString stateName(PendingPayment::State state)
{
    switch (state) {
    case PendingPayment::State::Started:
        return QStringLiteral("started");
    case PendingPayment::State::Paid:
        return QStringLiteral("paid");
    case PendingPayment::State::Refused:
        return QStringLiteral("refused");
    }
    // Reached only for a value outside the three listed states; the empty name then matches no
    // state when read back.
    return {};
}

std::optional<PendingPayment::State> stateFromName(const QString &name)
{
    for (auto state : {PendingPayment::State::Started, PendingPayment::State::Paid, PendingPayment::State::Refused}) {
        if (stateName(state) == name)
            return state;
    }
    return std::nullopt;
}

} // namespace

QJsonObject PendingPayment::toJson() const
{
    return QJsonObject {
        {QStringLiteral("reference"), reference},
        {QStringLiteral("plan_id"), planId},
        {QStringLiteral("method"), method},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("account"), account},
        {QStringLiteral("created_at"), createdAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("state"), stateName(state)},
        {QStringLiteral("account_was_active"), accountWasActive},
        {QStringLiteral("refusal"), refusal},
    };
}

std::optional<PendingPayment> PendingPayment::fromJson(const QJsonObject &object)
{
    const std::optional<State> state = stateFromName(object.value(QStringLiteral("state")).toString());
    const QString reference = object.value(QStringLiteral("reference")).toString();
    // amount is tested with isDouble because every JSON number is held as a double, so an amount
    // written as the text "1250" is refused here.
    if (!state || reference.isEmpty() || !object.value(QStringLiteral("amount")).isDouble())
        return std::nullopt;
    PendingPayment p;
    p.reference = reference;
    p.planId = object.value(QStringLiteral("plan_id")).toInteger();
    p.method = object.value(QStringLiteral("method")).toString(QStringLiteral("visa"));
    p.amount = object.value(QStringLiteral("amount")).toInteger();
    p.account = object.value(QStringLiteral("account")).toString();
    // An absent or malformed date gives an invalid QDateTime rather than refusing the record.
    p.createdAt = QDateTime::fromString(object.value(QStringLiteral("created_at")).toString(), Qt::ISODate);
    p.state = *state;
    p.accountWasActive = object.value(QStringLiteral("account_was_active")).toBool();
    p.refusal = object.value(QStringLiteral("refusal")).toString();
    return p;
}
