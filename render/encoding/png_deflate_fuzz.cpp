#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "render/encoding/png_deflate.h"
#include "render/encoding/zlib_reference_test_util.h"

// The bytes are compressed as they are, or (first byte odd) as the rest repeated to a length
// the first two bytes choose, each copy with one byte changed, so that matches cross the
// window's slides and its longest distance. Ours must write zlib's bytes, and the fast match
// search must agree with zlib's chain walk at every step.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    if (size >= 3 && (data[0] & 1)) {
        const size_t unit = size - 2;
        const size_t length = 1000 + (size_t(data[0] >> 1) << 8 | data[1]) * 6;
        input.resize(length);
        for (size_t i = 0; i < length; ++i) input[i] = data[2 + i % unit];
        for (size_t copy = 1; copy * unit < length; ++copy) input[copy * unit] ^= uint8_t(copy);
    }
    const std::optional<std::vector<uint8_t>> expected =
        writer_test::ZlibDeflate(input, Z_FILTERED);
    if (!expected) std::abort();
    if (png_deflate_detail::Deflate(input.data(), input.size(),
                                    png_deflate_detail::MatchSearch::Checked) != *expected)
        std::abort();
    if (DeflatePngData(input.data(), input.size()) != *expected) std::abort();
    return 0;
}
