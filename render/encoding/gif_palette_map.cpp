/*
 * Orders a copy of the palette by green once, records for each green value where a search starts,
 * and then answers nearest-colour queries by walking outwards from that start with early cut-offs.
 * Map walks a bottom-up pixel layout top row first and caches each 24-bit colour's index in a
 * shared array of atomics, so repeated colours and other threads skip the search; pixels whose
 * alpha is under a threshold take a fixed index instead.
 */
#include "render/encoding/gif_palette_map.h"

#include <utility>

// The () value-initialises all 2^24 slots to 0, meaning no colour is known yet; each entry keeps
// its palette index because sorting moves it.
GifPaletteMap::GifPaletteMap(const RGBQUAD* palette, int colours)
    : m_known(new std::atomic<uint16_t>[ColourCount]()) {
    const int size = colours;
    m_entries.resize(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        m_entries[i] = {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed, i};
    // The library's selection sort by green, swap for swap: entries of equal green keep the
    // order it leaves them in, which decides ties.
    const int last = size - 1;
    int previous = 0;
    int startPosition = 0;
    for (int i = 0; i < size; ++i) {
        int smallest = i;
        int smallValue = m_entries[i].green;
        for (int j = i + 1; j < size; ++j) {
            if (m_entries[j].green < smallValue) {
                smallest = j;
                smallValue = m_entries[j].green;
            }
        }
        if (i != smallest) std::swap(m_entries[i], m_entries[smallest]);
        // A new green closes the previous run, whose start is the midpoint of its first index and
        // i. For sorted greens 10, 10, 10, 40: at i = 0 greens 0 to 9 start at 0; at i = 3,
        // m_start[10] = (0 + 3) >> 1 = 1 and greens 11 to 39 start at 3.
        if (smallValue != previous) {
            m_start[previous] = (startPosition + i) >> 1;
            for (int g = previous + 1; g < smallValue; ++g) m_start[g] = i;
            previous = smallValue;
            startPosition = i;
        }
    }
    // The last run closes against the final index; in the example m_start[40] = 3 and greens 41 to
    // 255 also start at 3.
    m_start[previous] = (startPosition + last) >> 1;
    for (int g = previous + 1; g < 256; ++g) m_start[g] = last;
}

uint8_t GifPaletteMap::Nearest(int red, int green, int blue) const {
    const int size = static_cast<int>(m_entries.size());
    int best = 0;
    // Sums of three channel differences never exceed 765, so the first visited entry always
    // becomes best.
    int bestDistance = 1000;  // above any distance (3 x 255)
    int up = m_start[green];
    int down = up - 1;
    // One entry of the green order; false, taking nothing, once the green difference alone is
    // no better than the best found.
    auto visit = [&](const Entry& e, int greenDistance) {
        // The up side can begin among lower greens, giving a negative greenDistance that never
        // stops it; its absolute value is what counts.
        if (greenDistance >= bestDistance) return false;
        int distance = greenDistance < 0 ? -greenDistance : greenDistance;
        distance += e.blue > blue ? e.blue - blue : blue - e.blue;
        // Strict comparisons keep the entry met first at equal distance, so the order of visits
        // decides ties; blue is checked before red is added.
        if (distance < bestDistance) {
            distance += e.red > red ? e.red - red : red - e.red;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = e.index;
            }
        }
        return true;
    };
    // Alternately one step up and one step down the green order, each side stopping at its
    // first refusal.
    while (up < size || down >= 0) {
        // Within a round the upper entry is visited before the lower one, so it wins a tie; a
        // refused side is parked at size or -1 and ends.
        if (up < size) up = visit(m_entries[up], m_entries[up].green - green) ? up + 1 : size;
        if (down >= 0) down = visit(m_entries[down], green - m_entries[down].green) ? down - 1 : -1;
    }
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> GifPaletteMap::Map(FIBITMAP* bitmap, int transparentBelow,
                                        uint8_t transparentIndex) const {
    return Map(FreeImage_GetBits(bitmap), static_cast<int>(FreeImage_GetWidth(bitmap)),
               static_cast<int>(FreeImage_GetHeight(bitmap)), FreeImage_GetPitch(bitmap),
               static_cast<int>(FreeImage_GetBPP(bitmap) / 8), transparentBelow, transparentIndex);
}

std::vector<uint8_t> GifPaletteMap::Map(const uint8_t* bits, int width, int height, size_t pitch,
                                        int bytes, int transparentBelow,
                                        uint8_t transparentIndex) const {
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* target = indices.data();
    // Rows lie bottom-up in memory, so starting from height - 1 writes the top row first.
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t* pixel = bits + pitch * static_cast<size_t>(row);
        for (int x = 0; x < width; ++x, pixel += bytes) {
            const int blue = pixel[FI_RGBA_BLUE];
            const int green = pixel[FI_RGBA_GREEN];
            const int red = pixel[FI_RGBA_RED];
            // Alpha is read only when transparentBelow is above 0, so 24-bit pixels pass with the
            // default. With threshold 100, alpha 99 takes transparentIndex and alpha 100 is
            // mapped.
            if (transparentBelow > 0 && pixel[FI_RGBA_ALPHA] < transparentBelow) {
                *target++ = transparentIndex;
                continue;
            }
            const uint32_t colour = static_cast<uint32_t>(red << 16 | green << 8 | blue);
            std::atomic<uint16_t>& slot = m_known[colour];
            uint16_t known = slot.load(std::memory_order_relaxed);
            // Known sets a bit above the index, so a cached index 0 is still nonzero; the cast
            // back to uint8_t drops it. Nearest depends only on the colour, so relaxed racing
            // stores write identical values.
            if (known == 0) {
                // Threads that meet a new colour at once store the same answer.
                known = static_cast<uint16_t>(Known | Nearest(red, green, blue));
                slot.store(known, std::memory_order_relaxed);
            }
            *target++ = static_cast<uint8_t>(known);
        }
    }
    return indices;
}
