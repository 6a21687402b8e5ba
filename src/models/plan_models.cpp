/*
 * Reads each subscription plan from its nineteen JSON keys and writes it back under the same keys
 * in the same order. PlansResponse reads the list of plans as its data and, when writing, joins
 * each plan's JSON into one array.
 */
#include "plan_models.h"

Plan Plan::fromJson(JsonReader &r)
{
    Plan p;
    p.id = r.integer("id");
    p.tag = r.text("tag");
    p.name = r.text("name");
    p.description = r.text("description");
    // is_active is read as a boolean, and the periods, price, fee and tier as integers; intervals,
    // mode, currency and the dates stay text.
    p.isActive = r.boolean("is_active");
    p.price = r.integer("price");
    p.signupFee = r.integer("signup_fee");
    p.currency = r.text("currency");
    p.trialPeriod = r.integer("trial_period");
    p.trialInterval = r.text("trial_interval");
    p.trialMode = r.text("trial_mode");
    p.gracePeriod = r.integer("grace_period");
    p.graceInterval = r.text("grace_interval");
    p.invoicePeriod = r.integer("invoice_period");
    p.invoiceInterval = r.text("invoice_interval");
    p.tier = r.integer("tier");
    p.createdAt = r.text("created_at");
    p.updatedAt = r.text("updated_at");
    p.deletedAt = r.text("deleted_at");
    return p;
}

QByteArray Plan::toJson() const
{
    return JsonObjectWriter()
        .add("id", id)
        .add("tag", tag)
        .add("name", name)
        .add("description", description)
        .add("is_active", isActive)
        .add("price", price)
        .add("signup_fee", signupFee)
        .add("currency", currency)
        .add("trial_period", trialPeriod)
        .add("trial_interval", trialInterval)
        .add("trial_mode", trialMode)
        .add("grace_period", gracePeriod)
        .add("grace_interval", graceInterval)
        .add("invoice_period", invoicePeriod)
        .add("invoice_interval", invoiceInterval)
        .add("tier", tier)
        .add("created_at", createdAt)
        .add("updated_at", updatedAt)
        .add("deleted_at", deletedAt)
        .finish();
}

PlansResponse PlansResponse::fromJson(JsonReader &r)
{
    PlansResponse m;
    m.success = r.boolean("success");
    // data is a list of plans, read in the answer's order.
    m.data = r.objects<Plan>("data");
    m.message = r.text("message");
    return m;
}

QByteArray PlansResponse::toJson() const
{
    JsonObjectWriter w;
    w.add("success", success);
    // With no plan list the data member is left out, while a present but empty list still writes
    // the data member.
    if (data) {
        QList<QByteArray> items;
        // Each plan's JSON is built on its own and joined raw, so the array holds the objects in
        // list order.
        for (const Plan &p : *data)
            items.push_back(p.toJson());
        w.addRaw("data", JsonObjectWriter::array(items));
    }
    w.add("message", message);
    return w.finish();
}
