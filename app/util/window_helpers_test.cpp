/*
 * Checks the window helpers on real QWidgets: growing and offsetting from a set geometry, picking
 * the topmost direct view child as the stacking order changes, and where keyboard-opened context
 * menus land.
 */
#include "app/util/window_helpers.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// A plain QWidget that also carries the ViewWindow marker, so FindChildView counts it as a view.
struct FakeView : QWidget, ViewWindow {
    explicit FakeView(QWidget* parent) : QWidget(parent) {}
};

TEST(WindowHelpers, GrowAndOffsetKeepTheOtherCorner) {
    QWidget parent;
    QWidget child(&parent);
    child.setGeometry(10, 20, 100, 50);
    GrowWindow(&child, 5, -10);
    EXPECT_EQ(child.geometry(), QRect(10, 20, 105, 40));
    OffsetWindow(&child, -3, 7);
    EXPECT_EQ(child.geometry(), QRect(7, 27, 105, 40));
}

TEST(WindowHelpers, FindChildViewTakesTheTopmostDirectView) {
    QWidget frame;
    EXPECT_EQ(FindChildView(&frame), nullptr);
    new QWidget(&frame);
    auto* lower = new FakeView(&frame);
    auto* upper = new FakeView(&frame);
    auto* holder = new QWidget(&frame);
    new FakeView(holder);  // not a direct child
    EXPECT_EQ(FindChildView(&frame), upper);
    // stackUnder puts upper just below lower in the children list. Searching from the top, the
    // plain holder is skipped and lower is found first.
    upper->stackUnder(lower);
    EXPECT_EQ(FindChildView(&frame), lower);
}

TEST(WindowHelpers, KeyboardContextMenusOpenAtTheClientOrigin) {
    QWidget window;
    window.setGeometry(100, 200, 50, 50);
    EXPECT_EQ(ContextMenuPosition(&window, 30, 40), QPoint(30, 40));
    EXPECT_EQ(ContextMenuPosition(&window, -1, 40), window.mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(ContextMenuPosition(&window, 30, -1), window.mapToGlobal(QPoint(0, 0)));
}

}  // namespace
