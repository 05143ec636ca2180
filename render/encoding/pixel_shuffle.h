#pragma once

#include <cstddef>
#include <cstdint>

// Rows of pixels rearranged byte by byte: the image library's pixels put in the order a PNG
// file stores them, and 32-bit frames cut to 24 bits.

// How each pixel is made: output byte c is byte from[c] of the source pixel.
struct PixelShuffle {
    unsigned sourceBytes;  // 3 or 4
    unsigned targetBytes;  // 3 or 4
    uint8_t from[4];
};

// The image library's pixels of `channels` (3 or 4) bytes as red, green, blue (and alpha).
PixelShuffle PngOrderShuffle(unsigned channels);
// The first three bytes of each 32-bit pixel, in order.
inline constexpr PixelShuffle DropAlphaShuffle{4, 3, {0, 1, 2, 0}};

// One row of `pixels` pixels; nothing past either row is read or written.
void ShufflePixels(const uint8_t* source, uint8_t* target, size_t pixels,
                   const PixelShuffle& shuffle);

// The plain byte-by-byte version the fast one is checked against.
void ShufflePixelsPlain(const uint8_t* source, uint8_t* target, size_t pixels,
                        const PixelShuffle& shuffle);
