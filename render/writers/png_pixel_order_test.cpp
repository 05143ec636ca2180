/*
 * Checks PixelsToPngOrder against the byte-by-byte PixelsToPngOrderPlain for 3- and 4-byte pixels,
 * at row widths on both sides of the four-pixel block steps, and checks that nothing is written
 * past the row.
 */
#include "render/writers/png_pixel_order.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Every row width around the four-pixel steps, both pixel sizes: the plain order, and not a
// byte written past the row.
TEST(PngPixelOrderTest, RowsComeOutRedGreenBlueAndNothingPastThem) {
    for (const unsigned channels : {3u, 4u}) {
        for (const size_t pixels : {0, 1, 3, 4, 5, 6, 7, 8, 15, 16, 17, 101}) {
            SCOPED_TRACE(testing::Message() << pixels << " pixels of " << channels << " bytes");
            // Each source byte gets the value i * 37 + 11 (mod 256), so the bytes vary and a
            // swapped channel changes the output.
            std::vector<uint8_t> source(pixels * channels);
            for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
            constexpr size_t Guard = 16;
            // Both targets carry 16 extra bytes of 0xA5 after the row; any write beyond pixels *
            // channels shows there.
            std::vector<uint8_t> fast(source.size() + Guard, 0xA5), plain(fast);
            PixelsToPngOrder(source.data(), fast.data(), pixels, channels);
            PixelsToPngOrderPlain(source.data(), plain.data(), pixels, channels);
            EXPECT_EQ(fast, plain);
            for (size_t i = source.size(); i < fast.size(); ++i) ASSERT_EQ(fast[i], 0xA5);
            if (pixels > 0) {
                EXPECT_EQ(plain[0], source[FI_RGBA_RED]);
                EXPECT_EQ(plain[1], source[FI_RGBA_GREEN]);
                EXPECT_EQ(plain[2], source[FI_RGBA_BLUE]);
                if (channels == 4) {
                    EXPECT_EQ(plain[3], source[FI_RGBA_ALPHA]);
                }
            }
        }
    }
}

}  // namespace
