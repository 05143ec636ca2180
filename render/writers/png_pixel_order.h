#pragma once

#include <cstddef>
#include <cstdint>

// One row of the image library's pixels, `channels` (3 or 4) bytes each in its own channel
// order, into `target` in the order PNG stores them: red, green, blue (and alpha).
void PixelsToPngOrder(const uint8_t* source, uint8_t* target, size_t pixels, unsigned channels);

// The plain byte-by-byte version the fast one is checked against.
void PixelsToPngOrderPlain(const uint8_t* source, uint8_t* target, size_t pixels,
                           unsigned channels);
