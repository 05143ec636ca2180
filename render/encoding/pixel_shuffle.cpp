#include "render/encoding/pixel_shuffle.h"

#include <FreeImage.h>

#include <algorithm>

#include "render/cpu/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TAVROLIN_SSSE3 __attribute__((target("ssse3")))
#endif

namespace {

#if defined(TAVROLIN_SSSE3)
constexpr size_t Lanes = 16;

// Four pixels a step, one byte shuffle each: a 1080p frame took close to a millisecond byte by
// byte, on the thread that renders or encodes it. Returns how many pixels it did; each step
// reads and writes 16 bytes, so the last few pixels are left to the plain loop.
TAVROLIN_SSSE3 size_t ShuffleLeadingPixels(const uint8_t* source, uint8_t* target, size_t pixels,
                                           const PixelShuffle& s) {
    alignas(16) uint8_t order[Lanes];
    std::fill(order, order + Lanes, uint8_t{0x80});  // zero, overwritten by the next step
    for (unsigned pixel = 0; pixel < 4; ++pixel)
        for (unsigned c = 0; c < s.targetBytes; ++c)
            order[pixel * s.targetBytes + c] = uint8_t(pixel * s.sourceBytes + s.from[c]);
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const unsigned narrower = std::min(s.sourceBytes, s.targetBytes);
    size_t done = 0;
    for (; (pixels - done) * narrower >= Lanes; done += 4) {
        const __m128i in =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done * s.sourceBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + done * s.targetBytes),
                         _mm_shuffle_epi8(in, shuffle));
    }
    return done;
}
#endif

}  // namespace

PixelShuffle PngOrderShuffle(unsigned channels) {
    return {channels, channels, {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA}};
}

void ShufflePixelsPlain(const uint8_t* source, uint8_t* target, size_t pixels,
                        const PixelShuffle& shuffle) {
    for (size_t x = 0; x < pixels; ++x) {
        for (unsigned c = 0; c < shuffle.targetBytes; ++c) target[c] = source[shuffle.from[c]];
        source += shuffle.sourceBytes;
        target += shuffle.targetBytes;
    }
}

void ShufflePixels(const uint8_t* source, uint8_t* target, size_t pixels,
                   const PixelShuffle& shuffle) {
    size_t done = 0;
#if defined(TAVROLIN_SSSE3)
    if (Ssse3Available()) done = ShuffleLeadingPixels(source, target, pixels, shuffle);
#endif
    ShufflePixelsPlain(source + done * shuffle.sourceBytes, target + done * shuffle.targetBytes,
                       pixels - done, shuffle);
}
