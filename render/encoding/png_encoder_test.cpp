#include "render/encoding/png_encoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/encoding/png_reference_test_util.h"

using writer_test::LibraryPngFile;
using writer_test::MakePngTestBitmap;
using writer_test::PngPicture;

// Byte for byte the libraries' files: odd sizes, single rows and columns (fewer filters to
// try), data just above the size where libpng narrows the window, several IDAT chunks, and
// the image library's resolution chunk as the bitmap sets it (none when unset).
TEST(PngEncoderTest, FilesAreTheLibrariesFiles) {
    struct Case {
        int width, height;
        bool alpha;
        PngPicture picture;
        unsigned dotsPerMetre;
    };
    const Case cases[] = {
        {97, 71, false, PngPicture::Noise, 2835},   {97, 71, false, PngPicture::Flat, 2835},
        {333, 250, false, PngPicture::Photo, 3780}, {48, 113, false, PngPicture::Photo, 0},
        {1, 6000, false, PngPicture::Photo, 2835},  {6000, 1, false, PngPicture::Photo, 2835},
        {101, 67, true, PngPicture::Noise, 0},      {101, 67, true, PngPicture::Flat, 0},
        {333, 250, true, PngPicture::Photo, 0},     {28, 145, true, PngPicture::Photo, 0},
        {1, 5000, true, PngPicture::Photo, 0},      {5000, 1, true, PngPicture::Photo, 0},
        {5000, 1, true, PngPicture::Halving, 0},
    };
    // One buffer for every file, as a writer keeps it: a longer file before must leave nothing.
    LargeBytes file;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.alpha ? " alpha" : "")
                                        << " picture " << static_cast<int>(c.picture));
        BitmapHandle bitmap = MakePngTestBitmap(c.width, c.height, c.alpha, c.picture);
        FreeImage_SetDotsPerMeterX(bitmap.get(), c.dotsPerMetre);
        FreeImage_SetDotsPerMeterY(bitmap.get(), c.dotsPerMetre);
        ASSERT_TRUE(PngEncoderCovers(bitmap.get(), c.alpha));
        const std::vector<uint8_t> expected = LibraryPngFile(bitmap.get(), c.alpha);
        ASSERT_FALSE(expected.empty());
        EncodePng(bitmap.get(), c.alpha, file);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), expected);
    }
}

// The libraries keep what the encoder would write differently: data of 16 KiB or less, other
// pixel sizes, and bitmaps carrying more than pixels.
TEST(PngEncoderTest, LeavesToTheLibrariesWhatItWouldWriteDifferently) {
    // 64 rows of 1 + 255 bytes, then 113 rows of 1 + 144.
    BitmapHandle atLimit = MakePngTestBitmap(85, 64, false, PngPicture::Photo);
    EXPECT_FALSE(PngEncoderCovers(atLimit.get(), false));
    BitmapHandle aboveLimit = MakePngTestBitmap(48, 113, false, PngPicture::Photo);
    EXPECT_TRUE(PngEncoderCovers(aboveLimit.get(), false));
    EXPECT_FALSE(PngEncoderCovers(aboveLimit.get(), true));
    BitmapHandle grey(FreeImage_Allocate(400, 400, 8));
    EXPECT_FALSE(PngEncoderCovers(grey.get(), false));
    uint8_t profile[16] = {};
    FreeImage_CreateICCProfile(aboveLimit.get(), profile, sizeof profile);
    EXPECT_FALSE(PngEncoderCovers(aboveLimit.get(), false));
}
