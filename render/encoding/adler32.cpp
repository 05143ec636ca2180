#include "render/encoding/adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t Base = 65521;
// The most bytes after which the sums, started below Base, still fit in 32 bits.
constexpr size_t MostBeforeReduce = 5552;

void AddBytes(const uint8_t* data, size_t size, uint32_t& a, uint32_t& b) {
    for (size_t i = 0; i < size; ++i) {
        a += data[i];
        b += a;
    }
}

#if defined(__SSE2__)
constexpr size_t Block = 32;

uint32_t SumLanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(v));
}

// Whole blocks of 32 bytes, at most MostBeforeReduce bytes in all. Over a block, a grows by
// the bytes' sum and b by 32 times a before it plus each byte weighted by 32 down to 1.
void AddBlocks(const uint8_t* data, size_t blocks, uint32_t& a, uint32_t& b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights[4] = {_mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25),
                                _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17),
                                _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9),
                                _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1)};
    __m128i sums = zero;        // of the bytes so far
    __m128i sumsBefore = zero;  // of `sums` at the start of each block
    __m128i weighted = zero;
    for (size_t k = 0; k < blocks; ++k, data += Block) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
        sumsBefore = _mm_add_epi32(sumsBefore, sums);
        sums =
            _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero)));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weights[0]));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weights[1]));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weights[2]));
        weighted =
            _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weights[3]));
    }
    b +=
        uint32_t(blocks * Block) * a + SumLanes(_mm_slli_epi32(sumsBefore, 5)) + SumLanes(weighted);
    a += SumLanes(sums);
}
#endif

}  // namespace

uint32_t Adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    while (size > 0) {
        const size_t chunk = std::min(size, MostBeforeReduce);
        size_t done = 0;
#if defined(__SSE2__)
        done = chunk / Block * Block;
        AddBlocks(data, chunk / Block, a, b);
#endif
        AddBytes(data + done, chunk - done, a, b);
        a %= Base;
        b %= Base;
        data += chunk;
        size -= chunk;
    }
    return b << 16 | a;
}
