#include "render/encoding/large_buffer.h"

#include <gtest/gtest.h>

namespace {

// Blocks both under and over the huge-page size keep what is written into them as they grow.
TEST(LargeBufferTest, BuffersKeepTheirBytesAcrossGrowth) {
    LargeBytes buffer;
    for (const size_t size : {size_t{1000}, size_t{3} << 20, size_t{9} << 20}) {
        const size_t before = buffer.size();
        buffer.resize(size);
        for (size_t i = before; i < size; ++i) buffer[i] = uint8_t(i * 131 >> 8);
        for (size_t i = 0; i < size; i += 4093) ASSERT_EQ(buffer[i], uint8_t(i * 131 >> 8)) << i;
    }
}

TEST(LargeBufferTest, OnlyOutsizedBuffersAreGivenBack) {
    LargeBytes ordinary(size_t{8} << 20), outsized(size_t{40} << 20);
    GiveBackIfOutsized(ordinary);
    GiveBackIfOutsized(outsized);
    EXPECT_EQ(ordinary.size(), size_t{8} << 20);
    EXPECT_EQ(outsized.capacity(), 0u);
}

}  // namespace
