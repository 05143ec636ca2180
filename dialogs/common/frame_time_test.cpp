/*
 * Tests the time conversions at several rates and at the extremes: half-frame rounding, the given
 * bounds, infinity, NaN and a zero rate.
 */
#include "dialogs/common/frame_time.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FrameTime, TimesBecomeFramesClampedAtSeveralRates) {
    // 1 s at 29.97 is 30.47 before truncation, so 30 frames. A zero time still clamps up to the
    // lower bound 1, and NaN or a rate of 0 gives the lower bound.
    const struct {
        double seconds;
        double fps;
        int lower, upper, frames;
    } cases[] = {
        {2.0, 15.0, 1, 10000, 30},
        {1.5, 15.0, 1, 10000, 23},  // 22.5 + 0.5 truncated
        {1.0, 29.97, 1, 10000, 30},
        {0.5, 24.0, 0, 10000, 12},
        {0.0, 15.0, 1, 10000, 1},
        {-3.0, 15.0, 0, 10000, 0},
        {1000.0, 15.0, 1, 10000, 10000},
        {1e300, 99.99, 0, 10000, 10000},
        {-1e300, 15.0, 0, 10000, 0},
        {std::numeric_limits<double>::infinity(), 15.0, 1, 10000, 10000},
        {std::numeric_limits<double>::quiet_NaN(), 15.0, 1, 10000, 1},
        {5.0, 0.0, 1, 10000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FramesFromSeconds(c.seconds, c.fps, c.lower, c.upper), c.frames)
            << c.seconds << " s at " << c.fps;
    }
    EXPECT_DOUBLE_EQ(SecondsFromFrames(30, 15.0), 2.0);
    EXPECT_DOUBLE_EQ(SecondsFromFrames(30, 0.0), 0.0);
}

TEST(FrameTime, HundredthsRoundHalfAwayFromZeroAndClamp) {
    EXPECT_EQ(HundredthsFromSeconds(1.234f), 123);
    // Start times are floats in the layout: -1.235f lies just below -1.235.
    EXPECT_EQ(HundredthsFromSeconds(-1.235f), -124);
    // 0.005 s is half a hundredth, and it rounds up to 1.
    EXPECT_EQ(HundredthsFromSeconds(0.005), 1);
    EXPECT_EQ(HundredthsFromSeconds(1e300), MaxHundredths);
    EXPECT_EQ(HundredthsFromSeconds(-1e300), -MaxHundredths);
    // Two thirds of a second is 66.67 hundredths, 67.17 after adding half, so 67.
    EXPECT_EQ(RoundedHundredths(2.0 / 3.0), 67);
    EXPECT_EQ(RoundedHundredths(1e20), MaxHundredths);
}
