#include "WidgetKeyGuard.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTabBar>

namespace {

bool isMovingKey(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// The widgets that move through their contents with those keys without claiming them from shortcuts.
bool movesWithKeys(const QWidget* widget)
{
    return qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTabBar*>(widget);
}

} // namespace

WidgetKeyGuard::WidgetKeyGuard(QWidget* window_) : QObject(window_), window(window_)
{
    qApp->installEventFilter(this);
}

bool WidgetKeyGuard::belongsToWindow(const QWidget* widget) const
{
    for (; widget; widget = widget->parentWidget())
        if (widget == window)
            return true;
    return false;
}

bool WidgetKeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != QApplication::focusWidget() || !movesWithKeys(widget) ||
        !belongsToWindow(widget))
        return false;
    if (!isMovingKey(static_cast<QKeyEvent*>(event)->key()))
        return false;
    // Accepted, the key goes to the widget as a key press and no shortcut sees it.
    event->accept();
    return true;
}
