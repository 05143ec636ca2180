/*
 * Checks the model records' defaults and repairs. Each test sets out-of-range fields on a Dot,
 * Line, KeyDot or KeyFrame, calls Validate and checks the values left behind. Further tests check
 * that a key-frame copy drops its cached picture and mesh, and that bitmap allocation refuses bad
 * sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/model/dot.h"
#include "engine/model/key_frame.h"
#include "engine/model/line.h"

TEST(ModelRecords, NewRecordsHaveTheirDefaults) {
    const Dot dot;
    EXPECT_EQ(dot.Color, -1);
    EXPECT_EQ(dot.Opacity, -1);
    EXPECT_EQ(dot.Style, -1);
    EXPECT_EQ(dot.Size, -1);
    const Line line;
    EXPECT_EQ(line.Color, -1);
    EXPECT_EQ(line.Opacity, -1);
    EXPECT_EQ(line.Size, -1);
    const KeyDot keyDot;
    EXPECT_EQ(keyDot.Fade, 50.0f);
    EXPECT_EQ(keyDot.FadeType, ToInt(FadeType::FadeTypeNone));
    const KeyFrame keyFrame;
    EXPECT_EQ(keyFrame.Location, 5000);
    EXPECT_EQ(keyFrame.Zoom, 100.0f);
    EXPECT_EQ(keyFrame.ZoomedWidth, 320);
    EXPECT_EQ(keyFrame.ZoomedHeight, 240);
}

TEST(ModelRecords, DotValidateRepairsPositionsAndAttributes) {
    struct Case {
        int size;
        int expected;
    };
    // Each case pairs a Size with what Validate must leave: by these cases 1 and 9 are kept, while
    // 0, 4, 11 and -1 all end as -1.
    for (Case c : {Case{4, -1}, Case{11, -1}, Case{9, 9}, Case{1, 1}, Case{-1, -1}, Case{0, -1}}) {
        Dot dot;
        dot.Size = c.size;
        dot.Validate();
        EXPECT_EQ(dot.Size, c.expected) << "size " << c.size;
    }
    Dot dot;
    dot.X[1] = std::numeric_limits<float>::quiet_NaN();
    dot.Y[0] = std::numeric_limits<float>::infinity();
    dot.Color = 0x1000000;
    dot.Opacity = 256;
    dot.Style = 11;
    dot.Validate();
    EXPECT_EQ(dot.X[1], 0.0f);
    EXPECT_EQ(dot.Y[0], 0.0f);
    EXPECT_EQ(dot.Color, -1);
    EXPECT_EQ(dot.Opacity, -1);
    EXPECT_EQ(dot.Style, -1);
}

TEST(ModelRecords, LineValidateRepairsIndicesAgainstDotCount) {
    Line line;
    line.Dot1 = -1;
    line.Dot2 = 5;
    line.Size = 6;
    // With five dots the valid indices are 0..4, so -1 and 5 both fall back to 0, and Size 6 lies
    // outside 1..5.
    line.Validate(5);
    EXPECT_EQ(line.Dot1, 0);
    EXPECT_EQ(line.Dot2, 0);
    EXPECT_EQ(line.Size, -1);
    // 4 is the last valid index for five dots, so it must survive a second Validate.
    line.Dot2 = 4;
    line.Validate(5);
    EXPECT_EQ(line.Dot2, 4);
}

TEST(ModelRecords, KeyDotAndKeyFrameValidate) {
    KeyDot keyDot;
    keyDot.Fade = 250.0f;
    keyDot.Path = 3;
    keyDot.FadeType = -1;
    keyDot.X2 = std::numeric_limits<float>::quiet_NaN();
    // Fade is clamped, not reset: 250 ends as 200 here and -150 as -100 below, while an unknown
    // Path and FadeType fall back to their enum values.
    keyDot.Validate();
    EXPECT_EQ(keyDot.Fade, 200.0f);
    EXPECT_EQ(keyDot.Path, ToInt(KeyDotPath::KeyDotPathLine));
    EXPECT_EQ(keyDot.FadeType, ToInt(FadeType::FadeTypeNone));
    EXPECT_EQ(keyDot.X2, 0.0f);
    keyDot.Fade = -150.0f;
    keyDot.Validate();
    EXPECT_EQ(keyDot.Fade, -100.0f);

    // Locations outside 0..10000 fall back to the default 5000; both ends of the range are kept.
    for (auto [location, expected] : {std::pair{10001, 5000}, {-1, 5000}, {0, 0}, {10000, 10000}}) {
        KeyFrame keyFrame;
        keyFrame.Location = location;
        keyFrame.Validate();
        EXPECT_EQ(keyFrame.Location, expected);
    }
}

TEST(ModelRecords, KeyFrameCopyHasNoCachedPictureNoMeshAndComparesEqual) {
    KeyFrame source;
    source.Location = 2500;
    source.KeyDots.resize(2);
    source.KeyDots[1].Fade = 70.0f;
    source.CachedPicture = AllocateBitmap32(4, 4);
    source.CachedPictureStale = 1;
    source.MeshPoints.resize(6);
    source.MeshStale = 1;
    source.Zoom = 150.0f;

    // The copy must match by Equals yet carry neither the cached bitmap nor the mesh points, nor
    // their stale flags; Zoom is still copied.
    const KeyFrame copy(source);
    EXPECT_TRUE(copy.Equals(source));
    EXPECT_EQ(copy.CachedPicture, nullptr);
    EXPECT_EQ(copy.CachedPictureStale, 0);
    EXPECT_TRUE(copy.MeshPoints.empty());
    EXPECT_EQ(copy.MeshStale, 0);
    EXPECT_EQ(copy.Zoom, 150.0f);

    // Equals also notices a changed location and a shorter key-dot list.
    KeyFrame moved = source;
    moved.Location = 2501;
    EXPECT_TRUE(moved.Differs(source));
    KeyFrame shorter = source;
    shorter.KeyDots.pop_back();
    EXPECT_TRUE(shorter.Differs(source));
}

TEST(ModelRecords, BitmapAllocationChecksItsSizeIn64Bits) {
    EXPECT_NE(AllocateBitmap32(16, 8), nullptr);
    EXPECT_EQ(AllocateBitmap32(0, 8), nullptr);
    EXPECT_EQ(AllocateBitmap32(-4, 8), nullptr);
    // 65536 x 65536 x 4 wraps to 0 in 32 bits.
    EXPECT_EQ(AllocateBitmap32(65536, 65536), nullptr);
    // A null bitmap reports the 320 x 240 default size.
    int width = 0, height = 0;
    GetBitmapSizeOr320x240(nullptr, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}
