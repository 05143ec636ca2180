/*
 * Small helpers for sizing and moving child widgets, finding a frame's topmost view child, and
 * opening the main frame's context menus. Each helper returns early on a null widget or a missing
 * main frame.
 */
#include "app/util/window_helpers.h"

#include <QWidget>

#include "app/commands/command_bars.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/main_frame.h"

void GrowWindow(QWidget* child, int dx, int dy) {
    if (child == nullptr) return;
    child->resize(child->width() + dx, child->height() + dy);
}

void OffsetWindow(QWidget* child, int dx, int dy) {
    if (child == nullptr) return;
    child->move(child->pos() + QPoint(dx, dy));
}

QWidget* FindChildView(QWidget* window) {
    if (window == nullptr) return nullptr;
    const QObjectList& children = window->children();
    // Qt keeps children bottom to top; the topmost comes first here.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        // qobject_cast narrows to widgets first. The dynamic_cast then looks for the ViewWindow
        // marker, which is not a QObject and so cannot be found with qobject_cast.
        if (widget != nullptr && dynamic_cast<ViewWindow*>(widget) != nullptr) return widget;
    }
    return nullptr;
}

QPoint ContextMenuPosition(const QWidget* window, int x, int y) {
    // If either coordinate is negative, the menu opens at the window's origin mapped to the
    // screen. A null window gives QPoint(), which is (0, 0).
    if (x < 0 || y < 0) return window != nullptr ? window->mapToGlobal(QPoint(0, 0)) : QPoint();
    return QPoint(x, y);
}

int ShowContextMenu(QWidget* window, int menuId, int x, int y, bool returnCommand) {
    MainFrame* frame = RunningMainFrame();
    // With no running main frame, no menu opens and 0 is returned, the same as no choice.
    if (frame == nullptr) return 0;
    return CommandBarHost::forFrame(*frame).bars().showContextMenu(
        menuId, ContextMenuPosition(window, x, y), returnCommand);
}
