#pragma once

#include <cstdint>
#include <vector>

#include "render/encoding/large_buffer.h"

struct FIBITMAP;

// Our own PNG writer for the stills of a render: it writes, byte for byte, the file the image
// library writes for a 24-bit bitmap (FreeImage's PNG saver with its default flags), and the
// one SavePngWithAlpha writes for a 32-bit bitmap, only faster.

// True when EncodePng makes exactly the library's file for this bitmap: 24-bit (alpha false)
// or 32-bit (alpha true) pixels with nothing else to carry (no ICC profile, background colour,
// transparency table or text), and more than 16 KiB of row data; for less, libpng narrows the
// compression window.
bool PngEncoderCovers(FIBITMAP* bitmap, bool alpha);

// The whole file, into `file` in place of what it held; only for bitmaps PngEncoderCovers
// accepts. A writer that keeps `file` for its next still spares itself fresh memory.
void EncodePng(FIBITMAP* bitmap, bool alpha, LargeBytes& file);
