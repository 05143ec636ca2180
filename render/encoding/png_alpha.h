#pragma once

#include <cstdio>

struct FIBITMAP;

// Saves a 32-bit bitmap as an 8-bit RGBA PNG even when every pixel is opaque (the image
// library then drops the alpha channel, so a sequence would mix 24- and 32-bit files).
// False when the bitmap is not 32-bit or the file cannot be written.
bool SavePngWithAlpha(FIBITMAP* bitmap, std::FILE* file);
