#pragma once

#include <FreeImage.h>

#include <cstdint>

#include "engine/core/bitmap_handle.h"

// The picture at 32 bits per pixel (8 bits a sample and alpha), whatever the file held: 1-24
// bits a pixel are widened, 16 bits a sample are cut to their high byte, and floating-point
// (high dynamic range) pictures are tone-mapped so that they look as they would on screen.
// A 32-bit picture comes back as it is. Empty when there was no memory for it.
BitmapHandle ConvertTo32BitPicture(BitmapHandle loaded);

// The bytes a pixel held at once while a decoded picture of that sample type and depth goes
// through ConvertTo32BitPicture: the picture itself, which is kept until the end, and the
// largest of the copies made on the way (a tone-mapped float picture takes a float copy and an
// 8-bit one, then the 32-bit result).
int64_t ConversionPeakBytesPerPixel(FREE_IMAGE_TYPE type, unsigned bpp);
