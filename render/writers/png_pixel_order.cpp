#include "render/writers/png_pixel_order.h"

#include <FreeImage.h>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TAVROLIN_SSSE3 __attribute__((target("ssse3")))
#endif

namespace {

constexpr unsigned LibraryOrder[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};

#if defined(TAVROLIN_SSSE3)
constexpr size_t Lanes = 16;

// Four pixels a step, one byte shuffle each: a still's 2 million pixels took a millisecond and
// a half byte by byte.
TAVROLIN_SSSE3 size_t ReorderBlocks(const uint8_t* source, uint8_t* target, size_t pixels,
                                    unsigned channels) {
    alignas(16) uint8_t order[Lanes] = {};
    for (unsigned pixel = 0; pixel < 4; ++pixel)
        for (unsigned c = 0; c < channels; ++c)
            order[pixel * channels + c] = uint8_t(pixel * channels + LibraryOrder[c]);
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    // Each step reads and writes 16 bytes but moves on by four pixels only (12 bytes for 24-bit
    // pixels); the last steps are left to the plain loop so nothing past the row is touched.
    size_t done = 0;
    for (; done * channels + Lanes <= pixels * channels; done += 4) {
        const __m128i in =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done * channels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + done * channels),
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

void PixelsToPngOrderPlain(const uint8_t* source, uint8_t* target, size_t pixels,
                           unsigned channels) {
    for (size_t x = 0; x < pixels; ++x, source += channels, target += channels)
        for (unsigned c = 0; c < channels; ++c) target[c] = source[LibraryOrder[c]];
}

void PixelsToPngOrder(const uint8_t* source, uint8_t* target, size_t pixels, unsigned channels) {
    size_t done = 0;
#if defined(TAVROLIN_SSSE3)
    if (Ssse3Available()) done = ReorderBlocks(source, target, pixels, channels);
#endif
    PixelsToPngOrderPlain(source + done * channels, target + done * channels, pixels - done,
                          channels);
}
