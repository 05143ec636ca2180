#include "render/encoding/pixel_shuffle.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Every row width around the four-pixel steps, for each shuffle in use: the bytes asked for,
// the same as the plain loop's, and not a byte written past the row.
TEST(PixelShuffleTest, RowsGetTheBytesAskedForAndNothingPastThem) {
    struct Case {
        const char* name;
        PixelShuffle shuffle;
    };
    const Case cases[] = {{"24-bit PNG order", PngOrderShuffle(3)},
                          {"32-bit PNG order", PngOrderShuffle(4)},
                          {"alpha dropped", DropAlphaShuffle}};
    for (const Case& c : cases) {
        const PixelShuffle& s = c.shuffle;
        for (const size_t pixels : {0, 1, 3, 4, 5, 6, 7, 8, 15, 16, 17, 101}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << pixels << " pixels");
            std::vector<uint8_t> source(pixels * s.sourceBytes);
            for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
            constexpr size_t Guard = 16;
            std::vector<uint8_t> fast(pixels * s.targetBytes + Guard, 0xA5), plain(fast);
            ShufflePixels(source.data(), fast.data(), pixels, s);
            ShufflePixelsPlain(source.data(), plain.data(), pixels, s);
            EXPECT_EQ(fast, plain);
            for (size_t x = 0; x < pixels; ++x)
                for (unsigned b = 0; b < s.targetBytes; ++b)
                    ASSERT_EQ(plain[x * s.targetBytes + b], source[x * s.sourceBytes + s.from[b]]);
            for (size_t i = pixels * s.targetBytes; i < fast.size(); ++i) ASSERT_EQ(fast[i], 0xA5);
        }
    }
}

// The PNG order puts the image library's red, green and blue (and alpha) first to last.
TEST(PixelShuffleTest, PngOrderIsRedGreenBlueAlpha) {
    const PixelShuffle s = PngOrderShuffle(4);
    EXPECT_EQ(s.from[0], FI_RGBA_RED);
    EXPECT_EQ(s.from[1], FI_RGBA_GREEN);
    EXPECT_EQ(s.from[2], FI_RGBA_BLUE);
    EXPECT_EQ(s.from[3], FI_RGBA_ALPHA);
}

}  // namespace
