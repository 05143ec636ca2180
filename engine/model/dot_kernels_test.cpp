/*
 * Checks the dot coverage table: the 11-pixel maps are the 9-pixel ones with the middle row and
 * column repeated, rebuilding leaves every byte unchanged, and the size lookup gives the right
 * offsets and sides. Exact rows of several styles are compared, and every style except the two
 * hearts must be mirror-symmetric across both axes at sizes 3 to 9.
 */
#include "engine/model/dot_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace {

// Copies one row of a mask: row r of a map with side s spans bytes r * s to r * s + s - 1.
std::vector<int> MaskRow(int style, int size, int row) {
    int side = 0;
    const uint8_t* mask = DotKernelMask(style, size, &side);
    return std::vector<int>(mask + row * side, mask + row * side + side);
}

}  // namespace

using DotKernelsTest = EngineTest;

TEST_F(DotKernelsTest, ElevenPixelMapsStretchTheNinePixelMaps) {
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) {
            // The 11-pixel map starts at offset 0, so r * 11 + c indexes the style's row directly.
            EXPECT_EQ(DotKernelTable[ToInt(DotStyle::DotStyleSquare)][r * 11 + c], 255);
            const bool border = r == 0 || r == 10 || c == 0 || c == 10;
            EXPECT_EQ(DotKernelTable[ToInt(DotStyle::DotStyleSquareOutline)][r * 11 + c],
                      border ? 255 : 0);
        }
    // The three 255s in the middle are the 9-pixel map's middle column repeated to widen it to 11.
    const std::vector<int> circleEdge = {0, 5, 116, 208, 255, 255, 255, 208, 116, 5, 0};
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleCircle), 11, 0), circleEdge);
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleCircle), 11, 10), circleEdge);
    // Rows 4 to 6 are the repeated middle row, fully covered.
    for (int r : {4, 5, 6})
        EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleCircle), 11, r), std::vector<int>(11, 255));
    // The heart's tip stays in row 0 and its lobes in the last row.
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleHeart), 11, 0),
              (std::vector<int>{0, 0, 0, 0, 0x4B, 0x4B, 0x4B, 0, 0, 0, 0}));
    // Three 28s in the middle again come from repeating the middle column.
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleHeart), 11, 10),
              (std::vector<int>{28, 186, 255, 186, 28, 28, 28, 186, 255, 186, 28}));
}

TEST_F(DotKernelsTest, BuildingTwiceChangesNothing) {
    // A snapshot taken after the first build, compared byte for byte after a second build.
    uint8_t before[DotStyleCount][DotKernelRowBytes];
    std::memcpy(before, DotKernelTable, sizeof before);
    BuildDotKernels();
    EXPECT_EQ(std::memcmp(before, DotKernelTable, sizeof before), 0);
}

TEST(DotKernelsLookupTest, SizesAndFixedMasks) {
    int side = 0;
    // Size 4 falls back to the 5 x 5 map, placed after the 11, 9 and 7 maps: 121 + 81 + 49 = 251.
    EXPECT_EQ(DotKernelOffset(4, &side), 251);
    EXPECT_EQ(side, 5);
    // 251 + 25 + 9 = 285, the last byte of the 286-byte row, holds the single-pixel map.
    EXPECT_EQ(DotKernelOffset(1, &side), 285);
    EXPECT_EQ(DotKernelOffset(11, &side), 0);
    EXPECT_EQ(side, 11);
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleCross), 5, 2),
              (std::vector<int>{255, 255, 0, 255, 255}));
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleDashedOutline), 9, 0),
              (std::vector<int>{255, 255, 0, 255, 0, 255, 0, 255, 255}));
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleCircleOutline), 3, 0),
              (std::vector<int>{126, 255, 126}));
    EXPECT_EQ(MaskRow(ToInt(DotStyle::DotStyleHeart), 3, 2), (std::vector<int>{255, 0xCE, 255}));
    for (int style = 0; style < DotStyleCount; ++style) {
        // The 1-pixel map is fully covered for every style.
        EXPECT_EQ(DotKernelTable[style][285], 255) << style;
        // All but the hearts are symmetric about both axes at every stored size.
        if (style == ToInt(DotStyle::DotStyleHeart) ||
            style == ToInt(DotStyle::DotStyleHeartOutline))
            continue;
        for (int size : {3, 5, 7, 9}) {
            const uint8_t* m = DotKernelMask(style, size, &side);
            for (int r = 0; r < side; ++r)
                for (int c = 0; c < side; ++c) {
                    // Left-right mirror, then top-bottom mirror on the next check.
                    EXPECT_EQ(m[r * side + c], m[r * side + side - 1 - c]) << style << " " << size;
                    EXPECT_EQ(m[r * side + c], m[(side - 1 - r) * side + c])
                        << style << " " << size;
                }
        }
    }
}
