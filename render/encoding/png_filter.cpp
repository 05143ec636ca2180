/*
 * Picks a PNG filter for each row the way an adaptive writer does: every allowed filter type is
 * run over the row's bytes, the magnitudes of its residuals are summed, LeastSumFilter picks the
 * smallest sum, and the row is written out with that filter. PngFiltersFor first trims the allowed
 * set to suit the image's shape. FilterPngRow hands each row to the AVX2, SSE2 or plain version,
 * and all three must give the same bytes.
 */
#include "render/encoding/png_filter.h"

#include <cstddef>
#include <cstdlib>

#include "render/cpu/cpu_features.h"

namespace {

constexpr unsigned FilterTypes = 5;  // None, Sub, Up, Average, Paeth, in the order they are tried

int PaethPrediction(int left, int up, int upLeft) {
    const int toLeft = std::abs(up - upLeft);
    const int toUp = std::abs(left - upLeft);
    const int toUpLeft = std::abs(left + up - 2 * upLeft);
    // Ties go to left, then up. With left 10, up 20, upLeft 15 the distances are 5, 5 and 0, so
    // upLeft wins.
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

uint8_t Residual(unsigned type, const uint8_t* row, const uint8_t* above, size_t i,
                 unsigned pixelBytes) {
    // The left neighbours are reached backwards from the byte itself: for the first pixel they
    // are the zeros before the row, and an index i - pixelBytes would wrap around instead.
    const ptrdiff_t back = -static_cast<ptrdiff_t>(pixelBytes);
    const int x = row[i];
    const int left = (row + i)[back];
    const int up = above[i];
    const int upLeft = (above + i)[back];
    int prediction = 0;
    switch (type) {
        case 1:
            prediction = left;
            break;
        case 2:
            prediction = up;
            break;
        case 3:
            // The average is floored: left 255 and up 0 predict 127.
            prediction = (left + up) / 2;
            break;
        case 4:
            prediction = PaethPrediction(left, up, upLeft);
            break;
        default:
            break;
    }
    // The residual wraps modulo 256, so x 3 with a prediction of 10 stores 249.
    return static_cast<uint8_t>(x - prediction);
}

// The byte read as a signed number, -128 counting as 128.
unsigned Magnitude(uint8_t v) {
    // 249 counts as 7, and 128 counts as 128.
    return v < 128 ? v : 256u - v;
}

}  // namespace

unsigned PngFiltersFor(unsigned asked, uint32_t width, uint32_t height) {
    unsigned filters = asked;
    if (height == 1) filters &= ~(PngFilterUp | PngFilterAverage | PngFilterPaeth);
    if (width == 1) filters &= ~(PngFilterSub | PngFilterAverage | PngFilterPaeth);
    // If nothing is left to try, None is used, for example when only Average is asked for on a 1x1
    // image.
    return filters != 0 ? filters : PngFilterNone;
}

unsigned LeastSumFilter(const uint64_t (&sums)[5], unsigned allowed) {
    unsigned best = 0;
    uint64_t bestSum = UINT64_MAX;
    for (unsigned type = 0; type < FilterTypes; ++type) {
        // The comparison is strict, so on equal sums the earlier type stays. When no filter is
        // allowed, the result is 0 (None).
        if ((allowed & (1u << type)) != 0 && sums[type] < bestSum) {
            bestSum = sums[type];
            best = type;
        }
    }
    return best;
}

void FilterPngRowPlain(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                       unsigned allowed, uint8_t* out) {
    uint64_t sums[FilterTypes] = {};
    for (unsigned type = 0; type < FilterTypes; ++type) {
        if ((allowed & (1u << type)) == 0) continue;
        for (size_t i = 0; i < bytes; ++i)
            sums[type] += Magnitude(Residual(type, row, above, i, pixelBytes));
    }
    const unsigned best = LeastSumFilter(sums, allowed);
    out[0] = static_cast<uint8_t>(best);
    // The winner's residuals are computed again rather than kept from the summing pass.
    for (size_t i = 0; i < bytes; ++i) out[1 + i] = Residual(best, row, above, i, pixelBytes);
}

void FilterPngRow(const uint8_t* row, const uint8_t* above, size_t bytes, unsigned pixelBytes,
                  unsigned allowed, uint8_t* out) {
#if defined(__x86_64__)
    // AVX2 is checked at run time, while SSE2 is chosen at compile time.
    if (Avx2Available()) {
        FilterPngRowAvx2(row, above, bytes, pixelBytes, allowed, out);
        return;
    }
#endif
#if defined(__SSE2__)
    FilterPngRowSse2(row, above, bytes, pixelBytes, allowed, out);
#else
    FilterPngRowPlain(row, above, bytes, pixelBytes, allowed, out);
#endif
}
