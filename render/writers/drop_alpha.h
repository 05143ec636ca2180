#pragma once

#include <cstddef>
#include <cstdint>

// One row of 32-bit pixels into 24-bit ones: the first three bytes of each pixel, in order.
void DropAlpha(const uint8_t* source, uint8_t* target, size_t pixels);

// The plain byte-by-byte version the fast one is checked against.
void DropAlphaPlain(const uint8_t* source, uint8_t* target, size_t pixels);
