/*
 * Filters key events on one window and turns Return or keypad Enter into a Space press and release
 * sent to that window whenever the focused item is a button or a combo box with its list closed.
 */
#include "enter_key_activation.h"

#include <QKeyEvent>
#include <QQuickItem>

void EnterKeyActivation::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // The filter follows the property, so a window set earlier stops being watched.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool EnterKeyActivation::pressesOnEnter(const QObject *item)
{
    if (!item)
        return false;
    if (item->inherits("QQuickAbstractButton"))
        return true;
    if (item->inherits("QQuickComboBox")) {
        // An open list takes Return itself, to choose the highlighted entry.
        const auto *popup = item->property("popup").value<QObject *>();
        return !(popup && popup->property("visible").toBool());
    }
    return false;
}

bool EnterKeyActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Any modifier but the keypad flag leaves the key alone, so Shift+Return keeps its own
    // meaning.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool press = event->type() == QEvent::KeyPress;
    // A release is translated only if its press was, and then wherever focus has gone, so the
    // control that got the press also gets the release.
    if (!press && !m_pressSent)
        return false;
    if (press && !pressesOnEnter(m_window->activeFocusItem()))
        return false;
    // Auto-repeats are swallowed, so holding Return clicks only once.
    if (key->isAutoRepeat())
        return true;
    // The control's own Space handling gives the press feedback and the click.
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // True after a sent press and false again after the sent release.
    m_pressSent = press;
    QCoreApplication::sendEvent(m_window, &space);
    return true;
}
