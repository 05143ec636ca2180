#pragma once

#include <QPoint>

class QWidget;

// Marks a widget as one of the program's views (picture, timeline, preview or help view), so
// that FindChildView can tell views from the other children of a frame.
class ViewWindow {
public:
    virtual ~ViewWindow() = default;
};

// Moves the right edge by dx and the bottom edge by dy; the top-left corner stays.
void GrowWindow(QWidget* child, int dx, int dy);
// Moves the window by dx, dy in its parent; its size stays.
void OffsetWindow(QWidget* child, int dx, int dy);
// The topmost direct child that is a view; null when there is none.
QWidget* FindChildView(QWidget* window);

// Where a context menu opens: (x, y) in screen coordinates, or the window's client origin when
// either is negative (menus opened from the keyboard).
QPoint ContextMenuPosition(const QWidget* window, int x, int y);
// Shows the main frame's context menu `menuId`. With returnCommand the chosen command id (0 for
// none) is returned and not run; otherwise the command runs and the menu's result is returned.
int ShowContextMenu(QWidget* window, int menuId, int x, int y, bool returnCommand);
