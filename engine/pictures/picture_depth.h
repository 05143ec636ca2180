#pragma once

#include "engine/core/bitmap_handle.h"

// The picture at 32 bits per pixel (8 bits a sample and alpha), whatever the file held: 1-24
// bits a pixel are widened, 16 bits a sample are cut to their high byte, and floating-point
// (high dynamic range) pictures are tone-mapped so that they look as they would on screen.
// A 32-bit picture comes back as it is. Empty when there was no memory for it.
BitmapHandle ConvertTo32BitPicture(BitmapHandle loaded);
