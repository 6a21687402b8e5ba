#include "plans_controller.h"

#include "api_answer.h"
#include "payment_controller.h"
#include "services/api/api_service.h"
#include "utils/functions.h"
#include "core/snacks.h"

#include <QColor>

PlansController::PlansController(QObject *parent)
    : Controller(parent)
{
    updateLoading(true);
}

const QList<PlansController::PlanColors> &PlansController::planColors()
{
    static const QList<PlanColors> colors{
        {QStringLiteral("#69b5a0"), QStringLiteral("#257090")}, {QStringLiteral("#ED8F41"), QStringLiteral("#f24c35")},
        {QStringLiteral("#9c70b3"), QStringLiteral("#4e5aaa")}, {QStringLiteral("#69b5a0"), QStringLiteral("#257090")},
        {QStringLiteral("#ED8F41"), QStringLiteral("#f24c35")}, {QStringLiteral("#9c70b3"), QStringLiteral("#4e5aaa")},
    };
    return colors;
}

void PlansController::getPlans()
{
    m_failure.clear();
    updateLoading(true);
    ApiService().get(QStringLiteral("users/auth/plans"), this, [this](const HttpResult &result) {
        auto answer = ApiAnswer::read<PlansResponse>(result, "plans");
        if (const QString *problem = std::get_if<QString>(&answer)) {
            m_failure = *problem;
            updateLoading(false);
            return;
        }
        const PlansResponse response = std::get<PlansResponse>(answer);
        if (response.success != true) {
            updateLoading(false);
            const QString message = response.message.value_or(QString());
            Snacks::error(message.isEmpty() ? QStringLiteral("تعذر تحميل الباقات") : message);
            return;
        }
        m_plans = response.data.value_or(QList<Plan>());
        diag(QStringLiteral("plans==> "), QString::number(m_plans.size()));
        updateLoading(false);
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
        out.append(QVariantMap{
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("plan"), QVariant::fromValue(plan)}, // handed to the payment screen
            {QStringLiteral("name"), plan.name.value_or(QString())},
            {QStringLiteral("description"), plan.description.value_or(QString())},
            {QStringLiteral("price"), QString::number(plan.price.value_or(0))},
            {QStringLiteral("firstColor"), QColor::fromRgba(CommonFunctions::getColorFromString(pair.first))},
            {QStringLiteral("secondColor"), QColor::fromRgba(CommonFunctions::getColorFromString(pair.second))},
        });
    }
    return out;
}
