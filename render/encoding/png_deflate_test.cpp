#include "render/encoding/png_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/encoding/zlib_reference_test_util.h"

using png_deflate_detail::MatchSearch;

namespace {

using Bytes = std::vector<uint8_t>;

// What libpng has zlib write for our stills.
Bytes ZlibStream(const Bytes& data) {
    const std::optional<Bytes> out = writer_test::ZlibDeflate(data, Z_FILTERED);
    EXPECT_TRUE(out.has_value());
    return out.value_or(Bytes{});
}

// Every step's fast answer is checked against zlib's own chain walk, and the bytes of both
// searches against zlib's.
void ExpectSameAsZlib(const Bytes& data, const std::string& name) {
    SCOPED_TRACE(name + ", " + std::to_string(data.size()) + " bytes");
    const Bytes expected = ZlibStream(data);
    Bytes checked;
    ASSERT_NO_THROW(
        checked = png_deflate_detail::Deflate(data.data(), data.size(), MatchSearch::Checked));
    EXPECT_TRUE(checked == expected);
    EXPECT_TRUE(DeflatePngData(data.data(), data.size()) == expected);
}

Bytes Noise(size_t size, unsigned seed, int alphabet = 256) {
    std::mt19937 random(seed);
    Bytes data(size);
    for (uint8_t& b : data) b = uint8_t(random() % unsigned(alphabet));
    return data;
}

Bytes Repeat(const Bytes& unit, size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = unit[i % unit.size()];
    return data;
}

// A copy of `unit` over and over with a few bytes changed in each copy, so matches run long
// and break, at distances of the unit's length.
Bytes MutatedRepeats(size_t unitSize, size_t size, unsigned seed) {
    Bytes data = Repeat(Noise(unitSize, seed), size);
    std::mt19937 random(seed + 1);
    for (size_t i = 0; i < size / 500; ++i) data[random() % size] ^= uint8_t(1 + random() % 255);
    return data;
}

// Rows of a smooth picture with sensor noise, each led by its filter byte and filtered as PNG
// writers do (Sub, Up or Paeth in turn).
Bytes FilteredPhoto(int width, int height, int channels, unsigned seed) {
    std::mt19937 random(seed);
    const size_t stride = size_t(width) * channels;
    Bytes previous(stride, 0), row(stride), data;
    data.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[size_t(x) * channels + c] =
                    uint8_t((x * (c + 1)) / 7 + y / 3 + c * 40 + int(random() % 9));
        const int filter = 1 + y % 4 % 3;  // 1 Sub, 2 Up, 3 Paeth
        data.push_back(uint8_t(filter == 3 ? 4 : filter));
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= size_t(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= size_t(channels) ? previous[i - channels] : 0;
            int predicted = a;
            if (filter == 2) {
                predicted = b;
            } else if (filter == 3) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            data.push_back(uint8_t(row[i] - predicted));
        }
        previous = row;
    }
    return data;
}

TEST(PngDeflateTest, WritesZlibsBytesForEveryKindOfData) {
    const struct {
        const char* name;
        std::function<Bytes()> make;
    } cases[] = {
        {"noise, stored blocks", [] { return Noise(200000, 1); }},
        {"one byte repeated", [] { return Bytes(150000, 0x41); }},
        {"two letters", [] { return Noise(300000, 2, 2); }},
        {"four letters", [] { return Noise(300000, 3, 4); }},
        {"sixteen letters", [] { return Noise(200000, 4, 16); }},
        {"period near the window", [] { return MutatedRepeats(32000, 400000, 5); }},
        {"period of the longest distance", [] { return MutatedRepeats(32506, 300000, 6); }},
        {"period one past it", [] { return MutatedRepeats(32507, 300000, 7); }},
        {"period of the window", [] { return MutatedRepeats(32768, 300000, 8); }},
        {"period across two slides", [] { return MutatedRepeats(40000, 300000, 9); }},
        {"photo, RGB", [] { return FilteredPhoto(1200, 700, 3, 10); }},
        {"photo, RGBA", [] { return FilteredPhoto(640, 480, 4, 11); }},
    };
    for (const auto& c : cases) ExpectSameAsZlib(c.make(), c.name);
}

TEST(PngDeflateTest, WritesZlibsBytesForEveryRepeatPeriod) {
    for (size_t period = 1; period <= 300; ++period)
        ExpectSameAsZlib(Repeat(Noise(period, unsigned(period)), 2000 + period * 13),
                         "period " + std::to_string(period));
}

// Sizes at the ends of the lookahead, the window, its slides and a full block of literals.
TEST(PngDeflateTest, WritesZlibsBytesForEverySizeAtALimit) {
    const Bytes photo = FilteredPhoto(300, 400, 3, 12);
    const Bytes noise = Noise(70000, 13);
    const size_t sizes[] = {0,     1,     2,     3,     4,     5,     6,     7,     8,
                            9,     16,    257,   258,   259,   261,   262,   263,   16382,
                            16383, 16384, 16385, 32505, 32506, 32507, 32767, 32768, 32769,
                            65273, 65274, 65275, 65535, 65536, 65537, 98041, 98304, 98305};
    for (const size_t size : sizes) {
        ExpectSameAsZlib(Bytes(photo.begin(), photo.begin() + ptrdiff_t(size)), "photo");
        ExpectSameAsZlib(
            Bytes(noise.begin(), noise.begin() + ptrdiff_t(std::min(size, noise.size()))), "noise");
    }
}

}  // namespace
