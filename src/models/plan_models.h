#pragma once

#include "utils/json_reader.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One subscription plan.
struct Plan
{
    std::optional<qint64> id;
    std::optional<QString> tag;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<qint64> price;
    std::optional<qint64> signupFee;
    std::optional<QString> currency;
    std::optional<qint64> trialPeriod;
    std::optional<QString> trialInterval;
    std::optional<QString> trialMode;
    std::optional<qint64> gracePeriod;
    std::optional<QString> graceInterval;
    std::optional<qint64> invoicePeriod;
    std::optional<QString> invoiceInterval;
    std::optional<qint64> tier;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> deletedAt;

    static Plan fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The answer of "users/auth/plans".
struct PlansResponse
{
    std::optional<bool> success;
    std::optional<QList<Plan>> data;
    std::optional<QString> message;

    static PlansResponse fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// Handed from the plans screen to the payment screen as a QVariant.
Q_DECLARE_METATYPE(Plan)
