#pragma once

#include "engine/core/bitmap_handle.h"

// The owner of the image library's bitmaps in the writers. Output files are written through
// ReplacementFile (engine/placing/replacement_file.h), which the writer base holds.

using BitmapPtr = BitmapHandle;
