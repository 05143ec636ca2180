#include "engine/core/bitmap_handle.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/pixel_blocks.h"

namespace {

// Fills every pixel from its place, so that a row or column out of place shows.
void Paint(FIBITMAP* bitmap) {
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        for (unsigned x = 0; x < FreeImage_GetWidth(bitmap); ++x) row[x] = y * 65599u + x * 31u;
    }
}

bool SamePixels(FIBITMAP* a, FIBITMAP* b) {
    if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) ||
        FreeImage_GetHeight(a) != FreeImage_GetHeight(b))
        return false;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, static_cast<int>(y)),
                        FreeImage_GetScanLine(b, static_cast<int>(y)),
                        FreeImage_GetWidth(a) * 4) != 0)
            return false;
    return true;
}

}  // namespace

// Large bitmaps live on pixel blocks of their own: they must look to the image library and to
// the engine like the library's own, cleared, with rows bottom-up, and copy and convert as they
// do. Small ones stay the library's.
TEST(BitmapHandleTest, LargeBitmapsBehaveAsTheLibrarysOwn) {
    for (const auto& [width, height] :
         {std::pair{7, 5}, std::pair{1001, 700}, std::pair{4000, 3000}}) {
        BitmapHandle ours = AllocateBitmap32(width, height);
        BitmapHandle library(FreeImage_Allocate(width, height, 32));
        ASSERT_TRUE(ours && library);
        EXPECT_EQ(FreeImage_GetPitch(ours.get()), FreeImage_GetPitch(library.get()));
        EXPECT_EQ(FreeImage_GetBPP(ours.get()), 32u);
        EXPECT_EQ(FreeImage_GetImageType(ours.get()), FIT_BITMAP);
        EXPECT_EQ(FreeImage_GetRedMask(ours.get()), FreeImage_GetRedMask(library.get()));
        EXPECT_EQ(FreeImage_GetGreenMask(ours.get()), FreeImage_GetGreenMask(library.get()));
        EXPECT_EQ(FreeImage_GetBlueMask(ours.get()), FreeImage_GetBlueMask(library.get()));
        EXPECT_EQ(FreeImage_GetBits(ours.get()), FreeImage_GetScanLine(ours.get(), 0));
        EXPECT_TRUE(SamePixels(ours.get(), library.get())) << "cleared, " << width;
        Paint(ours.get());
        Paint(library.get());
        BitmapHandle copy(FreeImage_Clone(ours.get()));
        ASSERT_TRUE(copy);
        EXPECT_TRUE(SamePixels(copy.get(), library.get())) << width;
        BitmapHandle narrow(FreeImage_ConvertTo24Bits(ours.get()));
        BitmapHandle narrowLibrary(FreeImage_ConvertTo24Bits(library.get()));
        ASSERT_TRUE(narrow && narrowLibrary);
        EXPECT_EQ(
            std::memcmp(FreeImage_GetBits(narrow.get()), FreeImage_GetBits(narrowLibrary.get()),
                        FreeImage_GetPitch(narrow.get()) * static_cast<size_t>(height)),
            0);
        // The block goes back with the bitmap, once.
        BYTE* const pixels = FreeImage_GetBits(ours.get());
        const bool ownBlock = size_t(width) * height * 4 >= PixelBlockFrom;
        ours.reset();
        EXPECT_FALSE(UnmapPixelBlock(pixels)) << ownBlock;
    }
}
