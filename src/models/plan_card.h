#pragma once

#include "plan_models.h"

#include <QColor>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// What one plan's card shows (QML reads it as a value), with the plan record it
// stands for, which the card hands to the payment screen.
struct PlanCard
{
    Q_GADGET
    QML_VALUE_TYPE(planCard)
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(QVariant plan READ planValue CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString price MEMBER price CONSTANT)
    Q_PROPERTY(QColor firstColor MEMBER firstColor CONSTANT)
    Q_PROPERTY(QColor secondColor MEMBER secondColor CONSTANT)
public:
    int index = 0;
    Plan plan;
    QString name;
    QString description;
    QString price;
    QColor firstColor;
    QColor secondColor;

    QVariant planValue() const { return QVariant::fromValue(plan); }
};
