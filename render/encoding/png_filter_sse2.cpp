// SSE2 sibling of the PNG row filter: the same residuals and sums as the plain version,
// sixteen bytes at a time. The Paeth prediction works on 16-bit lanes so its distances do not
// wrap.

#include "render/encoding/png_filter.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace {

constexpr size_t Lanes = 16;

struct Block {
    __m128i x, left, up, upLeft;
};

Block LoadBlock(const uint8_t* row, const uint8_t* above, size_t i, unsigned pixelBytes) {
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    return {load(row + i), load(row + i - pixelBytes), load(above + i),
            load(above + i - pixelBytes)};
}

__m128i FloorAverage(__m128i a, __m128i b) {
    // The rounding-up average, less one where the sum was odd.
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}

__m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

__m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

__m128i PaethHalf(__m128i left, __m128i up, __m128i upLeft) {
    const __m128i toLeft = Abs16(_mm_sub_epi16(up, upLeft));
    const __m128i toUp = Abs16(_mm_sub_epi16(left, upLeft));
    const __m128i toUpLeft =
        Abs16(_mm_sub_epi16(_mm_add_epi16(left, up), _mm_add_epi16(upLeft, upLeft)));
    const __m128i notLeft =
        _mm_or_si128(_mm_cmpgt_epi16(toLeft, toUp), _mm_cmpgt_epi16(toLeft, toUpLeft));
    const __m128i notUp = _mm_cmpgt_epi16(toUp, toUpLeft);
    return Select(notLeft, Select(notUp, upLeft, up), left);
}

__m128i PaethPrediction(const Block& b) {
    const __m128i z = _mm_setzero_si128();
    const __m128i low = PaethHalf(_mm_unpacklo_epi8(b.left, z), _mm_unpacklo_epi8(b.up, z),
                                  _mm_unpacklo_epi8(b.upLeft, z));
    const __m128i high = PaethHalf(_mm_unpackhi_epi8(b.left, z), _mm_unpackhi_epi8(b.up, z),
                                   _mm_unpackhi_epi8(b.upLeft, z));
    return _mm_packus_epi16(low, high);
}

__m128i Residual(unsigned type, const Block& b) {
    switch (type) {
        case 1:
            return _mm_sub_epi8(b.x, b.left);
        case 2:
            return _mm_sub_epi8(b.x, b.up);
        case 3:
            return _mm_sub_epi8(b.x, FloorAverage(b.left, b.up));
        case 4:
            return _mm_sub_epi8(b.x, PaethPrediction(b));
        default:
            return b.x;
    }
}

// Adds the bytes' signed magnitudes (the smaller of v and -v taken unsigned) to the two
// 64-bit lanes of sum; lanes outside keep are left out.
__m128i AddMagnitudes(__m128i sum, __m128i v, __m128i keep) {
    const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
    return _mm_add_epi64(sum, _mm_sad_epu8(_mm_and_si128(magnitude, keep), _mm_setzero_si128()));
}

uint64_t Total(__m128i sum) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(sum)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}

}  // namespace

void FilterPngRowSse2(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                      unsigned allowed, uint8_t* out) {
    if (bytes < Lanes) {
        FilterPngRowPlain(row, above, bytes, pixelBytes, allowed, out);
        return;
    }
    // The last block ends at the row's end and overlaps the one before it; the overlap is
    // counted once.
    const size_t whole = bytes / Lanes * Lanes;
    const size_t last = bytes - Lanes;
    const __m128i all = _mm_set1_epi8(-1);
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i fresh = _mm_cmpgt_epi8(lane, _mm_set1_epi8(static_cast<char>(whole - last - 1)));

    __m128i sums[5] = {};
    // Only the allowed filters are summed: the stills without alpha try three of the five.
    auto addBlock = [&](size_t i, __m128i keep) {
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
    auto store = [&](size_t i) {
        const __m128i v = Residual(best, LoadBlock(row, above, i, pixelBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i), v);
    };
    for (size_t i = 0; i < whole; i += Lanes) store(i);
    if (whole != bytes) store(last);
}

#endif
