/*
 * Checks the geometry functions against hand-worked values: origin and visible rectangle for
 * centred, scrolled and empty content, and scroll steps including the zero line cap. It also
 * covers zoom text round trips under a comma locale, wheel notch accumulation, the scroll kept
 * under the mouse and edge auto-scrolling.
 */
#include "app/views/picture_geometry.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(PictureGeometry, OriginAndVisibleRectangle) {
    struct Case {
        QSize client, content;
        QPoint scroll, origin;
        QRect visible;
    };
    // The first case gives (400 - 101) / 2 = 149 and (300 - 51) / 2 = 124, dropping the odd pixel.
    // The mixed case centres x at (400 - 200) / 2 = 100, shifts y by the scroll to -40 and clips
    // the visible part to start at 0.
    const Case cases[] = {
        // Smaller content is centred; the halving truncates.
        {{400, 300}, {101, 51}, {0, 0}, {149, 124}, {149, 124, 101, 51}},
        // Larger content starts at the edge and scrolls.
        {{400, 300}, {1000, 800}, {0, 0}, {0, 0}, {0, 0, 400, 300}},
        {{400, 300}, {1000, 800}, {600, 500}, {-600, -500}, {0, 0, 400, 300}},
        // One axis centred, the other scrolled.
        {{400, 300}, {200, 800}, {0, 40}, {100, -40}, {100, 0, 200, 300}},
        // Equal sizes.
        {{400, 300}, {400, 300}, {0, 0}, {0, 0}, {0, 0, 400, 300}},
        // No content.
        {{400, 300}, {0, 0}, {0, 0}, {200, 150}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureOrigin(c.client, c.content, c.scroll), c.origin)
            << c.content.width() << "x" << c.content.height();
        const QRect visible = VisiblePictureRect(c.client, c.content, c.scroll);
        // The empty case is checked only for emptiness, not for exact coordinates.
        if (c.visible.isEmpty()) {
            EXPECT_TRUE(visible.isEmpty());
        } else {
            EXPECT_EQ(visible, c.visible) << c.content.width() << "x" << c.content.height();
        }
    }
}

TEST(PictureGeometry, ScrollStepsAreAtLeastOneAndTheLineCappedByTheClient) {
    // Pages are 2000 / 10 = 200 and 50 / 10 = 5. Lines are min(20, 400 / 10) = 20 and max(1, 0) =
    // 1, under a cap of 30.
    ScrollSteps steps = ComputeScrollSteps({2000, 50}, {400, 300});
    EXPECT_EQ(steps.page, QSize(200, 5));
    EXPECT_EQ(steps.line, QSize(20, 1));
    // Here the cap wins on both axes: min(50, 100 / 10) = 10 and min(50, 8 / 10) = 0.
    steps = ComputeScrollSteps({5000, 5000}, {100, 8});
    EXPECT_EQ(steps.line, QSize(10, 0));  // a client under 10 pixels caps the line at 0
}

TEST(PictureGeometry, ZoomTextIsLocaleFreeWithTheLanguagesSeparator) {
    // A comma locale must not leak into the text the engine reads.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        double zoom;
        const char* dot;
        const char* comma;
    };
    // Each zoom is written with both separators and read back. The tolerance of a thousandth of
    // the zoom covers the six significant digits kept, e.g. 33.3333333 comes back as 33.3333.
    const Case cases[] = {{110, "110", "110"},
                          {90.909088, "90.9091", "90,9091"},
                          {0.1, "0.1", "0,1"},
                          {100, "100", "100"},
                          {9999.99, "9999.99", "9999,99"},
                          {33.3333333, "33.3333", "33,3333"},
                          {121.00000001, "121", "121"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatZoomText(c.zoom, "."), c.dot);
        EXPECT_EQ(FormatZoomText(c.zoom, ","), c.comma);
        EXPECT_NEAR(ReadZoomText(std::string(c.comma) + "%", ","), c.zoom, 1e-3 * c.zoom);
        EXPECT_NEAR(ReadZoomText(std::string(c.dot) + "%", "."), c.zoom, 1e-3 * c.zoom);
    }
    // Reading stops at the percent sign, and empty or non-numeric text falls back to 100.
    EXPECT_DOUBLE_EQ(ReadZoomText("33,33%", ","), 33.33);
    EXPECT_DOUBLE_EQ(ReadZoomText("150%", "."), 150);
    EXPECT_DOUBLE_EQ(ReadZoomText("", "."), 100);
    EXPECT_DOUBLE_EQ(ReadZoomText("abc", ","), 100);
    // The C numeric locale is restored so that later tests in the process do not run under the
    // comma locale.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(PictureGeometry, WheelRemainderCollectsWholeNotchesAndIsShared) {
    int16_t remainder = 0;
    bool zoomed = false;
    double zoom = 100;
    // 40 + 40 = 80 stays under a notch; the third 40 makes 120, which is one notch to 110 with
    // nothing left over.
    zoom = ApplyWheelDelta(&remainder, 40, zoom, &zoomed);
    EXPECT_FALSE(zoomed);
    zoom = ApplyWheelDelta(&remainder, 40, zoom, &zoomed);
    EXPECT_FALSE(zoomed);
    zoom = ApplyWheelDelta(&remainder, 40, zoom, &zoomed);
    EXPECT_TRUE(zoomed);
    EXPECT_NEAR(zoom, 110, 1e-9);
    EXPECT_EQ(remainder, 0);

    zoom = ApplyWheelDelta(&remainder, -240, 100, &zoomed);
    EXPECT_TRUE(zoomed);
    EXPECT_NEAR(zoom, 100 * 0.9090909 * 0.9090909, 1e-9);
    EXPECT_EQ(remainder, 0);

    remainder = 0;
    // -130 takes one notch and keeps -10. Adding 250 makes 240, two notches in from 100, so 100 *
    // 1.1 * 1.1 = 121.
    zoom = ApplyWheelDelta(&remainder, -130, 100, &zoomed);
    EXPECT_EQ(remainder, -10);
    zoom = ApplyWheelDelta(&remainder, 250, 100, &zoomed);
    EXPECT_EQ(remainder, 0);
    EXPECT_NEAR(zoom, 121, 1e-9);

    // Zooming out stops at 0.1.
    remainder = 0;
    // Ten notches out from 0.15 hit the floor at the fifth notch and stay there, so the result
    // equals 0.1 exactly.
    zoom = ApplyWheelDelta(&remainder, -1200, 0.15, &zoomed);
    EXPECT_DOUBLE_EQ(zoom, 0.1);
}

TEST(PictureGeometry, ScrollAfterZoomKeepsThePointUnderTheMouse) {
    // The expected values trace as (100 + 0) * 2 - 100 = 100, (100 + 200) * 0.5 - 100 = 50 and 10
    // * 0.5 - 10 = -5.
    EXPECT_EQ(ScrollAfterZoom({100, 50}, {0, 0}, 2.0), QPoint(100, 50));
    EXPECT_EQ(ScrollAfterZoom({100, 50}, {200, 100}, 0.5), QPoint(50, 25));
    EXPECT_EQ(ScrollAfterZoom({10, 10}, {0, 0}, 0.5), QPoint(-5, -5));  // the bar clamps to 0
}

TEST(PictureGeometry, AutoScrollStepsOneLineTowardANearEdge) {
    struct Case {
        QPoint p;
        QSize client;
        QPoint scroll;
        QPoint step;
    };
    // `largest` is the scroll maximum on both axes, so each expected step is 0 or ±7 sideways and
    // 0 or ±5 vertically.
    const QPoint largest(500, 400);
    const QSize line(7, 5);
    // In the corner case, 290 >= 300 - 10 and 195 >= 200 - 10 give +7 and +5. A point at 10 lies
    // outside the band, which covers 0 to 9. The 29-pixel width stops sideways scrolling, while y
    // at 2 still scrolls up.
    const Case cases[] = {
        {{5, 100}, {300, 200}, {50, 50}, {-7, 0}},
        {{9, 100}, {300, 200}, {0, 50}, {0, 0}},      // already at the left
        {{290, 195}, {300, 200}, {50, 50}, {7, 5}},   // bottom-right corner
        {{290, 100}, {300, 200}, {500, 50}, {0, 0}},  // already at the right
        {{150, 2}, {300, 200}, {50, 50}, {0, -5}},
        {{150, 10}, {300, 200}, {50, 50}, {0, 0}},  // the edge band is 10 pixels
        {{2, 2}, {29, 200}, {50, 50}, {0, -5}},     // too narrow to scroll sideways
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutoScrollStep(c.p, c.client, c.scroll, largest, line), c.step)
            << c.p.x() << "," << c.p.y();
    }
}
