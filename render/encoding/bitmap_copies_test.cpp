/*
 * Checks that a released plain copy is reused only for a frame of the same width, height and
 * depth. It also checks that frames carrying more than pixels, such as an ICC profile, get full
 * clones that are never copied over.
 */
#include "render/encoding/bitmap_copies.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Bitmap = std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)>;

Bitmap Frame(int width, int height, int bpp, uint8_t seed) {
    Bitmap bitmap(FreeImage_Allocate(width, height, bpp), &FreeImage_Unload);
    BYTE* bits = FreeImage_GetBits(bitmap.get());
    const size_t size = size_t{FreeImage_GetPitch(bitmap.get())} * unsigned(height);
    // The seed shifts both the pixel pattern and the resolution, so two frames of one shape differ
    // in everything a copy must carry.
    for (size_t i = 0; i < size; ++i) bits[i] = uint8_t(i * 7 + seed);
    FreeImage_SetDotsPerMeterX(bitmap.get(), 2835u + seed);
    FreeImage_SetDotsPerMeterY(bitmap.get(), 3780u + seed);
    return bitmap;
}

void ExpectSameImage(FIBITMAP* copy, FIBITMAP* source) {
    // Shape is asserted first, so memcmp never reads past a smaller copy.
    ASSERT_EQ(FreeImage_GetWidth(copy), FreeImage_GetWidth(source));
    ASSERT_EQ(FreeImage_GetHeight(copy), FreeImage_GetHeight(source));
    ASSERT_EQ(FreeImage_GetBPP(copy), FreeImage_GetBPP(source));
    EXPECT_EQ(0, std::memcmp(FreeImage_GetBits(copy), FreeImage_GetBits(source),
                             size_t{FreeImage_GetPitch(source)} * FreeImage_GetHeight(source)));
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(copy), FreeImage_GetDotsPerMeterX(source));
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(copy), FreeImage_GetDotsPerMeterY(source));
}

TEST(BitmapCopiesTest, ReleasedCopiesAreCopiedOverForFramesOfTheSameShape) {
    BitmapCopies copies;
    const Bitmap first = Frame(61, 17, 24, 1), second = Frame(61, 17, 24, 2);
    const Bitmap other = Frame(61, 18, 24, 3), deeper = Frame(61, 17, 32, 4);
    FIBITMAP* firstCopy = nullptr;
    {
        const auto copy = copies.Copy(first.get());
        ExpectSameImage(copy.get(), first.get());
        // Only the address is kept after release, to recognise the same bitmap when it is handed
        // out again.
        firstCopy = copy.get();
    }
    // Another height or depth gets a copy of its own; the released one waits for its shape.
    for (FIBITMAP* source : {other.get(), deeper.get()}) {
        const auto copy = copies.Copy(source);
        EXPECT_NE(copy.get(), firstCopy);
        ExpectSameImage(copy.get(), source);
    }
    const auto reused = copies.Copy(second.get());
    // The frame has the shape of the first, so it gets the released bitmap, and the next line
    // checks its new pixels and resolution.
    EXPECT_EQ(reused.get(), firstCopy);
    ExpectSameImage(reused.get(), second.get());
}

TEST(BitmapCopiesTest, CopiesOfFramesThatCarryMoreAreClonesAndNeverCopiedOver) {
    BitmapCopies copies;
    const Bitmap profiled = Frame(32, 8, 32, 5), plain = Frame(32, 8, 32, 6);
    uint8_t profile[16] = {1, 2, 3};
    // The profile makes this frame not plain, so its copy is a clone that is unloaded on release.
    FreeImage_CreateICCProfile(profiled.get(), profile, sizeof profile);
    {
        const auto copy = copies.Copy(profiled.get());
        ExpectSameImage(copy.get(), profiled.get());
        EXPECT_EQ(FreeImage_GetICCProfile(copy.get())->size, sizeof profile);
    }
    const auto copy = copies.Copy(plain.get());
    ExpectSameImage(copy.get(), plain.get());
    // The plain copy carries no profile, which shows it is not the profiled clone copied over.
    EXPECT_EQ(FreeImage_GetICCProfile(copy.get())->size, 0u);
}

}  // namespace
