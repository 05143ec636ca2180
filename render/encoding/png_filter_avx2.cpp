// AVX2 sibling of the PNG row filter: the SSE2 version's steps on 32 bytes at a time. Byte
// unpacking and packing stay within each 16-byte half, so the Paeth prediction's 16-bit lanes
// come back in order.

#include "render/encoding/png_filter.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define TAVROLIN_AVX2 __attribute__((target("avx2")))

namespace {

constexpr size_t Lanes = 32;

struct Block {
    __m256i x, left, up, upLeft;
};

TAVROLIN_AVX2 __m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TAVROLIN_AVX2 Block LoadBlock(const uint8_t* row, const uint8_t* above, size_t i,
                              unsigned pixelBytes) {
    return {Load(row + i), Load(row + i - pixelBytes), Load(above + i),
            Load(above + i - pixelBytes)};
}

TAVROLIN_AVX2 __m256i FloorAverage(__m256i a, __m256i b) {
    // The rounding-up average, less one where the sum was odd.
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

TAVROLIN_AVX2 __m256i PaethHalf(__m256i left, __m256i up, __m256i upLeft) {
    const __m256i toLeft = _mm256_abs_epi16(_mm256_sub_epi16(up, upLeft));
    const __m256i toUp = _mm256_abs_epi16(_mm256_sub_epi16(left, upLeft));
    const __m256i toUpLeft = _mm256_abs_epi16(
        _mm256_sub_epi16(_mm256_add_epi16(left, up), _mm256_add_epi16(upLeft, upLeft)));
    const __m256i notLeft =
        _mm256_or_si256(_mm256_cmpgt_epi16(toLeft, toUp), _mm256_cmpgt_epi16(toLeft, toUpLeft));
    const __m256i notUp = _mm256_cmpgt_epi16(toUp, toUpLeft);
    return _mm256_blendv_epi8(left, _mm256_blendv_epi8(up, upLeft, notUp), notLeft);
}

TAVROLIN_AVX2 __m256i PaethPrediction(const Block& b) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i low = PaethHalf(_mm256_unpacklo_epi8(b.left, z), _mm256_unpacklo_epi8(b.up, z),
                                  _mm256_unpacklo_epi8(b.upLeft, z));
    const __m256i high = PaethHalf(_mm256_unpackhi_epi8(b.left, z), _mm256_unpackhi_epi8(b.up, z),
                                   _mm256_unpackhi_epi8(b.upLeft, z));
    return _mm256_packus_epi16(low, high);
}

TAVROLIN_AVX2 __m256i Residual(unsigned type, const Block& b) {
    switch (type) {
        case 1:
            return _mm256_sub_epi8(b.x, b.left);
        case 2:
            return _mm256_sub_epi8(b.x, b.up);
        case 3:
            return _mm256_sub_epi8(b.x, FloorAverage(b.left, b.up));
        case 4:
            return _mm256_sub_epi8(b.x, PaethPrediction(b));
        default:
            return b.x;
    }
}

// Adds the bytes' signed magnitudes (the smaller of v and -v taken unsigned) to the four
// 64-bit lanes of sum; lanes outside keep are left out.
TAVROLIN_AVX2 __m256i AddMagnitudes(__m256i sum, __m256i v, __m256i keep) {
    const __m256i magnitude = _mm256_min_epu8(v, _mm256_sub_epi8(_mm256_setzero_si256(), v));
    return _mm256_add_epi64(
        sum, _mm256_sad_epu8(_mm256_and_si256(magnitude, keep), _mm256_setzero_si256()));
}

TAVROLIN_AVX2 uint64_t Total(__m256i sum) {
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

}  // namespace

TAVROLIN_AVX2 void FilterPngRowAvx2(const uint8_t* row, const uint8_t* above, size_t bytes,
                                    unsigned pixelBytes, unsigned allowed, uint8_t* out) {
    if (bytes < Lanes) {
        FilterPngRowPlain(row, above, bytes, pixelBytes, allowed, out);
        return;
    }
    // The last block ends at the row's end and overlaps the one before it; the overlap is
    // counted once.
    const size_t whole = bytes / Lanes * Lanes;
    const size_t last = bytes - Lanes;
    const __m256i all = _mm256_set1_epi8(-1);
    const __m256i lane =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i fresh =
        _mm256_cmpgt_epi8(lane, _mm256_set1_epi8(static_cast<char>(whole - last - 1)));

    __m256i sums[5] = {};
    // Only the allowed filters are summed: the stills without alpha try three of the five.
    auto addBlock = [&](size_t i, __m256i keep) TAVROLIN_AVX2 {
        const Block b = LoadBlock(row, above, i, pixelBytes);
        for (unsigned type = 0; type < 5; ++type)
            if ((allowed & (1u << type)) != 0)
                sums[type] = AddMagnitudes(sums[type], Residual(type, b), keep);
    };
    for (size_t i = 0; i < whole; i += Lanes) addBlock(i, all);
    if (whole != bytes) addBlock(last, fresh);

    uint64_t totals[5];
    for (unsigned type = 0; type < 5; ++type) totals[type] = Total(sums[type]);
    const unsigned best = LeastSumFilter(totals, allowed);

    out[0] = static_cast<uint8_t>(best);
    auto store = [&](size_t i) TAVROLIN_AVX2 {
        const __m256i v = Residual(best, LoadBlock(row, above, i, pixelBytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 1 + i), v);
    };
    for (size_t i = 0; i < whole; i += Lanes) store(i);
    if (whole != bytes) store(last);
}

#endif
