#include "accessibility.h"

#include <QAccessible>
#include <QQuickItem>

void Accessibility::announce(QQuickItem *item)
{
    if (!item)
        return;
    // An alert where the platform has one; a "showing" change for bridges
    // (AT-SPI) that present alerts as they appear.
    QAccessibleEvent alert(item, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent shown(item, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
