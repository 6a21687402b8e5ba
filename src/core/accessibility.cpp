#include "accessibility.h"

#include <QAccessible>
#include <QQuickItem>

void Accessibility::announce(QQuickItem *item)
{
    if (!item)
        return;
    QAccessibleEvent event(item, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
