#include "render/encoding/gif_palette_map.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/bitmap_handle.h"

namespace {

// Every pixel mapped here takes the entry the image library's quantiser gives it when handed
// the whole palette: palettes with repeated colours and many entries of one green, where only
// the order of the search decides ties, and pictures of random colours and of every colour on
// a coarse grid; 255 colours as with alpha, 256 without.
TEST(GifPaletteMapTest, IndicesAreTheImageLibrarysForEveryPalette) {
    std::mt19937 random(7);
    BitmapHandle picture(FreeImage_Allocate(512, 384, 24));
    for (int row = 0; row < 384; ++row) {
        BYTE* line = FreeImage_GetScanLine(picture.get(), row);
        for (int x = 0; x < 512; ++x, line += 3) {
            if (row < 256) {
                line[FI_RGBA_RED] = static_cast<BYTE>(random());
                line[FI_RGBA_GREEN] = static_cast<BYTE>(random());
                line[FI_RGBA_BLUE] = static_cast<BYTE>(random());
            } else {
                const int cell = (row - 256) * 512 + x;  // 65536 colours, 16 steps of each
                line[FI_RGBA_RED] = static_cast<BYTE>((cell & 15) * 17);
                line[FI_RGBA_GREEN] = static_cast<BYTE>(((cell >> 4) & 15) * 17);
                line[FI_RGBA_BLUE] = static_cast<BYTE>(((cell >> 8) & 15) * 17);
            }
        }
    }
    const int steps[] = {1, 16, 64, 255};  // colour channels rounded to multiples of this
    for (const int step : steps) {
        for (const int colours : {256, 255}) {
            SCOPED_TRACE("step " + std::to_string(step) + ", " + std::to_string(colours));
            RGBQUAD palette[256];
            for (RGBQUAD& c : palette) {
                c.rgbRed = static_cast<BYTE>(random() % 256 / step * step);
                c.rgbGreen = static_cast<BYTE>(random() % 256 / step * step);
                c.rgbBlue = static_cast<BYTE>(random() % 256 / step * step);
                c.rgbReserved = 0;
            }
            BitmapHandle library(
                FreeImage_ColorQuantizeEx(picture.get(), FIQ_NNQUANT, colours, colours, palette));
            ASSERT_TRUE(library);
            const std::vector<uint8_t> ours = GifPaletteMap(palette, colours).Map(picture.get());
            int differences = 0;
            for (int row = 0; row < 384; ++row) {
                const BYTE* line = FreeImage_GetScanLine(library.get(), 383 - row);
                for (int x = 0; x < 512; ++x)
                    differences += line[x] != ours[static_cast<size_t>(row) * 512 + x];
            }
            EXPECT_EQ(differences, 0);
        }
    }
}

TEST(GifPaletteMapTest, AlphaBelowTheThresholdTakesTheTransparentIndex) {
    BitmapHandle picture(FreeImage_Allocate(3, 1, 32));
    BYTE* line = FreeImage_GetScanLine(picture.get(), 0);
    const BYTE alphas[] = {99, 100, 0};
    for (int x = 0; x < 3; ++x) {
        line[4 * x + FI_RGBA_RED] = 200;
        line[4 * x + FI_RGBA_GREEN] = 10;
        line[4 * x + FI_RGBA_BLUE] = 10;
        line[4 * x + FI_RGBA_ALPHA] = alphas[x];
    }
    RGBQUAD palette[2] = {{0, 0, 0, 0}, {10, 10, 200, 0}};
    const GifPaletteMap map(palette, 2);
    EXPECT_EQ(map.Map(picture.get(), 100, 7), (std::vector<uint8_t>{7, 1, 7}));
    EXPECT_EQ(map.Map(picture.get()), (std::vector<uint8_t>{1, 1, 1}));
}

}  // namespace
