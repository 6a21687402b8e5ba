/*
 * Loads the subscription plans and gives them to QML as cards, each with a pair of gradient
 * colours. The constructor marks the screen as loading, and onInit fetches the plans through load
 * and also settles payments in progress. plansForView builds the cards on every read of the plans
 * property, from m_plans and the fixed colour list.
 */
#include "plans_controller.h"

#include "core/snacks.h"
#include "payment_controller.h"
#include "payments/payment_settler.h"
#include "requests/api_answer.h"
#include "theme/color_text.h"

#include <QColor>

PlansController::PlansController(QObject *parent)
    : Controller(parent)
{
    // Marked from construction, so the screen shows loading before onInit's request starts.
    updateLoading(true);
}

const QList<PlansController::PlanColors> &PlansController::planColors()
{
    // Six pairs, the first three repeated, built once and shared by every controller.
    static const QList<PlanColors> colors {
        {QStringLiteral("#69b5a0"), QStringLiteral("#257090")},
        {QStringLiteral("#ED8F41"), QStringLiteral("#f24c35")},
        {QStringLiteral("#9c70b3"), QStringLiteral("#4e5aaa")},
        {QStringLiteral("#69b5a0"), QStringLiteral("#257090")},
        {QStringLiteral("#ED8F41"), QStringLiteral("#f24c35")},
        {QStringLiteral("#9c70b3"), QStringLiteral("#4e5aaa")},
    };
    return colors;
}

void PlansController::onInit()
{
    getPlans();
    PaymentSettler::instance()->settle();
}

void PlansController::getPlans()
{
    load(ApiAnswer::get<PlansResponse>(QStringLiteral("users/auth/plans"), "plans"),
        [this](const PlansResponse &response) {
            // A failed answer keeps the plans already shown and shows the service's message, or a
            // fixed text when it has none.
            if (response.success != true) {
                const QString message = response.message.value_or(QString());
                Snacks::error(message.isEmpty() ? QStringLiteral("تعذر تحميل الباقات") : message);
                return;
            }
            // A success without data empties the list.
            m_plans = response.data.value_or(QList<Plan>());
            diag(QStringLiteral("plans==> "), QString::number(m_plans.size()));
        });
}

QVariantList PlansController::plansForView() const
{
    QVariantList out;
    const QList<PlanColors> &colors = planColors();
    for (qsizetype i = 0; i < m_plans.size(); ++i) {
        const Plan &plan = m_plans.at(i);
        // Past the sixth plan the pairs start again from the first.
        const PlanColors &pair = colors.at(i % colors.size());
        out.append(QVariant::fromValue(PlanCard {
            int(i),
            plan,
            plan.name.value_or(QString()),
            plan.description.value_or(QString()),
            QString::number(plan.price.value_or(0)),
            QColor::fromRgba(colorFromText(pair.first)),
            QColor::fromRgba(colorFromText(pair.second)),
        }));
    }
    return out;
}
