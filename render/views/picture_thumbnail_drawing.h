#pragma once

#include <cstdint>

struct FIBITMAP;

// Scales a 32-bit picture (or, without one, a white 320 x 240 stand-in) into a box at the
// nearest source pixel, keeping its aspect. width and height give the box and receive the
// image size; pixels receives render slot 0's buffer, rows bottom-up, valid until the next
// drawing into slot 0. Result 0, or 1 when the buffer cannot be had. An empty box gives an
// empty image.
int DrawPictureThumbnail(FIBITMAP* bitmap, int* width, int* height, uint32_t** pixels);
