/*
 * Makes and resizes a plain widget, checking its width reads back.
 */
#include <gtest/gtest.h>

#include <QWidget>

TEST(AppTestMain, WidgetsCanBeMadeWithoutADisplay) {
    QWidget widget;
    widget.resize(40, 30);
    EXPECT_EQ(widget.width(), 40);
}
