#include "render/encoding/deflate_block_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/encoding/zlib_reference_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// zlib with literals only: the same blocks of 16383 symbols, trees and block choice, without
// the match search, so the Huffman side can be fed any letter frequencies.
Bytes ZlibLiteralsOnly(const Bytes& data) {
    const std::optional<Bytes> out = writer_test::ZlibDeflate(data, Z_HUFFMAN_ONLY);
    EXPECT_TRUE(out.has_value());
    return out.value_or(Bytes{});
}

Bytes OurLiteralsOnly(const Bytes& data) {
    static const uint8_t nothing = 0;
    const uint8_t* bytes = data.empty() ? &nothing : data.data();
    LargeBytes stream;
    DeflateBlockWriter out(stream, data.size() + 1024);
    out.putBytes({0x78, 0x01});
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        out.tallyLiteral(bytes[i]);
        if (out.isFull()) {
            out.writeBlock(bytes + start, i + 1 - start, false);
            start = i + 1;
        }
    }
    out.writeBlock(bytes + start, data.size() - start, true);
    const uint32_t adler = uint32_t(adler32(1, bytes, uInt(data.size())));
    out.putBytes({uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
    return Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(out.finish()));
}

// Letter i as often as the i-th Fibonacci number, shuffled: the optimal code for the rarest
// letters is longer than the format allows, so the lengths must be cut back as zlib does.
Bytes FibonacciLetters(int letters, unsigned seed) {
    Bytes data;
    uint32_t a = 1, b = 1;
    for (int i = 0; i < letters; ++i) {
        data.insert(data.end(), a, uint8_t(i * 7));
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::mt19937 random(seed);
    std::shuffle(data.begin(), data.end(), random);
    return data;
}

Bytes Noise(size_t size, unsigned seed, int alphabet) {
    std::mt19937 random(seed);
    Bytes data(size);
    for (uint8_t& b : data) b = uint8_t(random() % unsigned(alphabet));
    return data;
}

TEST(DeflateBlockWriterTest, WritesZlibsBlocksForAnyLetterFrequencies) {
    const struct {
        std::string name;
        Bytes data;
    } cases[] = {
        {"nothing", {}},
        {"one letter", Bytes(40000, 9)},
        {"two letters", Noise(20000, 1, 2)},
        {"noise, stored blocks", Noise(50000, 2, 256)},
        {"fixed codes", Bytes{'a', 'b', 'c'}},
        {"17 Fibonacci letters", FibonacciLetters(17, 3)},
        {"20 Fibonacci letters", FibonacciLetters(20, 4)},
        {"23 Fibonacci letters, many blocks", FibonacciLetters(23, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(OurLiteralsOnly(c.data) == ZlibLiteralsOnly(c.data));
    }
}

}  // namespace
