#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The blocks of an animated GIF laid out byte for byte as the image library's multi-page
// writer lays them out, so that a file written here is the file the library wrote: every page
// 8 bits on the one global palette of 256 colours, at the top left of the screen, not
// interlaced, without a local palette.

// The signature, the logical screen with its global palette (background index 0) and, unless
// loop is 1, the looping extension (loop 0: forever, else the number of times played).
std::string GifFileStart(int width, int height, const RGBQUAD (&palette)[256], int32_t loop);

// The graphic control extension and image descriptor of a page of delay hundredths of a
// second; keep leaves the page on screen under the next one, else its area is cleared to the
// background; transparentIndex is -1 for a page without transparency.
std::string GifPageStart(int width, int height, int delay, bool keep, int transparentIndex);

// A page's image data: the LZW minimum code size, the codes in sub-blocks of 255 bytes and
// the block terminator. top is the top row of palette indices; stride steps to the row below
// (negative for the library's bottom-up bitmaps).
std::string GifImageData(const uint8_t* top, int width, int height, ptrdiff_t stride);

// The same for an 8-bit bitmap of the image library.
std::string GifImageData(FIBITMAP* page);

constexpr char GifTrailer = ';';
