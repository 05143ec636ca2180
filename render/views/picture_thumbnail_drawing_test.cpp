/*
 * Checks the aspect fitting and nearest-pixel sampling of DrawPictureThumbnail with pictures whose
 * pixels encode their own coordinates. It also checks the answers for no picture, for empty boxes
 * and for a box too large for any buffer.
 */
#include "render/views/picture_thumbnail_drawing.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "engine/core/bitmap_handle.h"
#include "tests/support/engine_fixture.h"

namespace {

// A picture whose pixel (x, line) holds line << 12 | x.
BitmapHandle CoordinateBitmap(int width, int height) {
    BitmapHandle bitmap = AllocateBitmap32(width, height);
    for (int line = 0; line < height; ++line) {
        auto* row = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap.get(), line));
        // The line goes in the bits from 12 up and x below them, so each output pixel names the
        // source pixel it came from.
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint32_t>(line << 12 | x);
    }
    return bitmap;
}

}  // namespace

using PictureThumbnailTest = EngineTest;

TEST_F(PictureThumbnailTest, KeepsTheAspectAtTheNearestPixel) {
    const BitmapHandle landscape = CoordinateBitmap(640, 480);
    int width = 100, height = 100;
    uint32_t* pixels = nullptr;
    ASSERT_EQ(DrawPictureThumbnail(landscape.get(), &width, &height, &pixels), 0);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 75);
    // With step 6.4, output row 1 reads line trunc(6.4) = 6.
    EXPECT_EQ(pixels[1 * 100 + 0], 6u << 12);  // output row 1 is source line 6
    // 74 x 6.4 = 473.6, truncated to 473.
    EXPECT_EQ(pixels[0 * 100 + 74], 473u);     // pixel 74 is source pixel 473

    const BitmapHandle portrait = CoordinateBitmap(480, 640);
    width = 100;
    height = 100;
    ASSERT_EQ(DrawPictureThumbnail(portrait.get(), &width, &height, &pixels), 0);
    EXPECT_EQ(width, 75);
    EXPECT_EQ(height, 100);

    // A larger box of the same aspect enlarges by repeating pixels.
    const BitmapHandle tiny = CoordinateBitmap(4, 3);
    width = 8;
    height = 6;
    // Equal aspects take the height step, 3 / 6 = 0.5, so each source pixel appears twice.
    ASSERT_EQ(DrawPictureThumbnail(tiny.get(), &width, &height, &pixels), 0);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 6);
    // (7, 5) and (6, 5) both read source pixel (3, 2).
    EXPECT_EQ(pixels[5 * 8 + 7], 2u << 12 | 3u);
    EXPECT_EQ(pixels[5 * 8 + 6], 2u << 12 | 3u);
}

TEST_F(PictureThumbnailTest, MissingPictureAndEmptyBoxes) {
    int width = 160, height = 160;
    uint32_t* pixels = nullptr;
    // With no picture the source counts as 320 x 240, halved to fit 160 x 160.
    ASSERT_EQ(DrawPictureThumbnail(nullptr, &width, &height, &pixels), 0);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    for (int i = 0; i < 160 * 120; ++i) ASSERT_EQ(pixels[i], 0xFFFFFFu);

    const BitmapHandle picture = CoordinateBitmap(64, 48);
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 50}, std::pair{50, 0}, std::pair{-3, 20}}) {
        width = w;
        height = h;
        // Any side that is zero or less gives a 0 x 0 image and result 0.
        EXPECT_EQ(DrawPictureThumbnail(picture.get(), &width, &height, &pixels), 0);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    // A box beyond any buffer answers 1.
    width = 100000;
    height = 100000;
    EXPECT_EQ(DrawPictureThumbnail(picture.get(), &width, &height, &pixels), 1);
}
