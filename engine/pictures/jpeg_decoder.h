#pragma once

#include <cstdio>

#include "engine/core/bitmap_handle.h"

enum class JpegDecode { Decoded, Failed, OutOfMemory, Declined };

// Decodes the JPEG file from its start straight into a new 32-bit bitmap (rows bottom-up, blue
// first, alpha 255): the bytes the image library gives for an accurate decode followed by its
// conversion to 32 bits, without the 24-bit picture in between or the pass that widens it. The
// decoder's warnings and errors go to LastEngineMessage, as the image library's do; a warning
// (a file cut short, corrupt data) still gives the picture, with what could not be read grey.
// Memory that runs out (for the picture or the decoder's own tables) is OutOfMemory. Colour
// spaces it does not take (CMYK, YCCK) are Declined, the file left for the image library.
JpegDecode DecodeJpegTo32Bits(FILE* file, BitmapHandle& bitmap);
