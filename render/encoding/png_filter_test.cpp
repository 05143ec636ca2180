#include "render/encoding/png_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "render/cpu/cpu_features.h"

namespace {

// A row and the one above it, each after one pixel of zeros, shaped so that each filter wins
// somewhere: noise, a copy of the row above, ramps across and down, and runs of extremes.
struct RowPair {
    std::vector<uint8_t> row, above;
};

RowPair MakeRows(size_t bytes, unsigned pixelBytes, int kind, std::mt19937& random) {
    RowPair p{std::vector<uint8_t>(pixelBytes + bytes, 0),
              std::vector<uint8_t>(pixelBytes + bytes, 0)};
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t noise = static_cast<uint8_t>(random());
        const auto ramp = static_cast<uint8_t>(i / pixelBytes * 3 + i % pixelBytes * 40);
        uint8_t& up = p.above[pixelBytes + i];
        uint8_t& x = p.row[pixelBytes + i];
        switch (kind) {
            case 0:
                up = noise, x = static_cast<uint8_t>(random());
                break;
            case 1:
                up = noise, x = static_cast<uint8_t>(noise + random() % 3);
                break;
            case 2:
                up = static_cast<uint8_t>(random() % 4), x = ramp;
                break;
            case 3:
                up = ramp, x = static_cast<uint8_t>(ramp + 7 + random() % 2);
                break;
            case 4:
                up = static_cast<uint8_t>(ramp / 2), x = static_cast<uint8_t>(ramp + noise % 5);
                break;
            default:
                up = (noise & 1) ? 255 : 0, x = (noise & 2) ? 128 : 127;
                break;
        }
    }
    return p;
}

}  // namespace

#if defined(__SSE2__)
// The sixteen- and thirty-two-byte versions choose the same filter and write the same bytes as
// the plain one, across row lengths around their block sizes, both pixel sizes and the filter
// sets in use.
TEST(PngFilterTest, Sse2AndAvx2RowsAreThePlainRows) {
    using RowFilter =
        void (*)(const uint8_t*, const uint8_t*, size_t, unsigned, unsigned, uint8_t*);
    std::vector<RowFilter> versions = {FilterPngRowSse2};
#if defined(__x86_64__)
    if (Avx2Available()) versions.push_back(FilterPngRowAvx2);
#endif
    const unsigned all =
        PngFilterNone | PngFilterSub | PngFilterUp | PngFilterAverage | PngFilterPaeth;
    const unsigned sets[] = {all, PngFilterNone | PngFilterSub | PngFilterPaeth,
                             PngFilterNone | PngFilterUp, PngFilterAverage};
    std::mt19937 random(7);
    std::set<int> chosen;
    for (const size_t pixels : {1, 4, 5, 6, 10, 11, 16, 17, 21, 33, 97, 640})
        for (const unsigned pixelBytes : {3u, 4u})
            for (const unsigned allowed : sets)
                for (int kind = 0; kind < 6; ++kind) {
                    const size_t bytes = pixels * pixelBytes;
                    const RowPair p = MakeRows(bytes, pixelBytes, kind, random);
                    std::vector<uint8_t> plain(bytes + 1);
                    FilterPngRowPlain(p.row.data() + pixelBytes, p.above.data() + pixelBytes, bytes,
                                      pixelBytes, allowed, plain.data());
                    for (size_t v = 0; v < versions.size(); ++v) {
                        std::vector<uint8_t> fast(bytes + 1);
                        versions[v](p.row.data() + pixelBytes, p.above.data() + pixelBytes, bytes,
                                    pixelBytes, allowed, fast.data());
                        ASSERT_EQ(fast, plain)
                            << "version " << v << ", " << bytes << " bytes, kind " << kind
                            << ", filters " << allowed;
                    }
                    if (allowed == all) chosen.insert(plain[0]);
                }
    // The rows above are worth comparing only if every filter won some of them.
    EXPECT_EQ(chosen, (std::set<int>{0, 1, 2, 3, 4}));
}
#endif
