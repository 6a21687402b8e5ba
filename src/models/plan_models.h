/*
 * Declares the subscription plan record and the plans answer: fields() pairs each JSON key with a
 * member for readFields and writeFields, and PlansResponse is the shared Envelope holding a list
 * of plans. Plan is also registered as a metatype so it can travel inside a QVariant, as
 * PlanCard::planValue does.
 */
#pragma once

#include "records/record_fields.h"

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
    // price and signupFee are whole numbers as the answer gives them; currency is kept beside them
    // as text.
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
    // deletedAt is read and written like the other dates; nothing in this record filters out plans
    // that carry it.
    std::optional<QString> deletedAt;

    static auto fields()
    {
        return std::tuple {field("id", &Plan::id), field("tag", &Plan::tag), field("name", &Plan::name),
            field("description", &Plan::description), field("is_active", &Plan::isActive), field("price", &Plan::price),
            field("signup_fee", &Plan::signupFee), field("currency", &Plan::currency),
            field("trial_period", &Plan::trialPeriod), field("trial_interval", &Plan::trialInterval),
            field("trial_mode", &Plan::trialMode), field("grace_period", &Plan::gracePeriod),
            field("grace_interval", &Plan::graceInterval), field("invoice_period", &Plan::invoicePeriod),
            field("invoice_interval", &Plan::invoiceInterval), field("tier", &Plan::tier),
            field("created_at", &Plan::createdAt), field("updated_at", &Plan::updatedAt),
            field("deleted_at", &Plan::deletedAt)};
    }
    static Plan fromJson(JsonReader &r) { return readFields<Plan>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The answer of "users/auth/plans".
using PlansResponse = Envelope<QList<Plan>>;

// Handed from the plans screen to the payment screen as a QVariant.
Q_DECLARE_METATYPE(Plan)
