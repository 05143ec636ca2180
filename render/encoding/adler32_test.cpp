#include "render/encoding/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

// zlib's checksum for every size around the block and the reduction lengths, with all bytes
// at 255 (the largest sums), noise and zeros, from an unaligned start.
TEST(Adler32Test, IsZlibsChecksum) {
    std::vector<uint8_t> random(40000 + 1);
    uint32_t seed = 12345;
    for (uint8_t& v : random) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
    const std::vector<uint8_t> noise = random, full(noise.size(), 255), zeros(noise.size(), 0);
    for (const std::vector<uint8_t>* bytes : {&full, &noise, &zeros}) {
        for (const size_t size : {0, 1, 15, 31, 32, 33, 64, 5551, 5552, 5553, 5568, 11104, 40000}) {
            const uint8_t* data = bytes->data() + 1;
            const uLong expected = adler32(adler32(0, Z_NULL, 0), data, uInt(size));
            EXPECT_EQ(Adler32(data, size), uint32_t(expected)) << size << " bytes of "
                                                               << (bytes == &full    ? "255"
                                                                   : bytes == &noise ? "noise"
                                                                                     : "0");
        }
    }
}

}  // namespace
