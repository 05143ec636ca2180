#include "render/writers/drop_alpha.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TAVROLIN_SSSE3 __attribute__((target("ssse3")))
#endif

namespace {

#if defined(TAVROLIN_SSSE3)
// Four pixels a step, one byte shuffle each; a 1080p frame took a millisecond and a half byte by
// byte, on the thread that renders.
TAVROLIN_SSSE3 size_t DropAlphaBlocks(const uint8_t* source, uint8_t* target, size_t pixels) {
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Each step writes 16 bytes but moves on by 12; the last pixels are left to the plain loop
    // so nothing past the row is written.
    size_t done = 0;
    for (; done * 3 + 16 <= pixels * 3; done += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + done * 3),
                         _mm_shuffle_epi8(in, shuffle));
    }
    return done;
}

bool Ssse3Available() {
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}
#endif

}  // namespace

void DropAlphaPlain(const uint8_t* source, uint8_t* target, size_t pixels) {
    for (size_t x = 0; x < pixels; ++x) {
        target[3 * x] = source[4 * x];
        target[3 * x + 1] = source[4 * x + 1];
        target[3 * x + 2] = source[4 * x + 2];
    }
}

void DropAlpha(const uint8_t* source, uint8_t* target, size_t pixels) {
    size_t done = 0;
#if defined(TAVROLIN_SSSE3)
    if (Ssse3Available()) done = DropAlphaBlocks(source, target, pixels);
#endif
    DropAlphaPlain(source + done * 4, target + done * 3, pixels - done);
}
