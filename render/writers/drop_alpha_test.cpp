#include "render/writers/drop_alpha.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every row width around the four-pixel steps: the first three bytes of each pixel, and not a
// byte written past the row.
TEST(DropAlphaTest, RowsKeepThreeBytesOfEachPixelAndNothingPastThem) {
    for (const size_t pixels : {0, 1, 3, 4, 5, 6, 7, 8, 15, 16, 17, 101}) {
        SCOPED_TRACE(testing::Message() << pixels << " pixels");
        std::vector<uint8_t> source(pixels * 4);
        for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 + 11);
        constexpr size_t Guard = 16;
        std::vector<uint8_t> fast(pixels * 3 + Guard, 0xA5), plain(fast);
        DropAlpha(source.data(), fast.data(), pixels);
        DropAlphaPlain(source.data(), plain.data(), pixels);
        EXPECT_EQ(fast, plain);
        for (size_t x = 0; x < pixels; ++x)
            for (size_t c = 0; c < 3; ++c) ASSERT_EQ(plain[3 * x + c], source[4 * x + c]);
        for (size_t i = pixels * 3; i < fast.size(); ++i) ASSERT_EQ(fast[i], 0xA5);
    }
}

}  // namespace
