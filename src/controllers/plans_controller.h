#pragma once

#include "core/controller.h"
#include "models/plan_card.h"
#include "models/plan_models.h"

#include <QVariantList>

// The plans screen: fetches the subscription plans once, when it is made.
class PlansController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(QVariantList plans READ plansForView NOTIFY changed)
public:
    struct PlanColors
    {
        QString first;
        QString second;
    };

    explicit PlansController(QObject *parent = nullptr);

    // Payments in progress are settled too: a paid one shows instead of the plans.
    void onInit() override;
    Q_INVOKABLE void getPlans();

    const QList<Plan> &plans() const { return m_plans; }
    static const QList<PlanColors> &planColors();
    // Each plan as its card shows it (a PlanCard): name, description, price, the gradient's two colours.
    QVariantList plansForView() const;

private:
    QList<Plan> m_plans;
};
