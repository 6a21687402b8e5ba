#pragma once

#include "catalogue_models.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// One class (or one of the two semesters) as its card and the screens it opens
// read it (QML reads it as a value). hasId tells a class without id from one
// whose id is empty.
struct ClassCard
{
    Q_GADGET
    QML_VALUE_TYPE(classCard)
    Q_PROPERTY(bool hasId READ hasId CONSTANT)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
public:
    std::optional<QString> id;
    QString title;

    bool hasId() const { return id.has_value(); }
    QString idText() const { return id.value_or(QString()); }

    static ClassCard from(const SchoolClass &c) { return {c.id, c.title.value_or(QString())}; }
};
