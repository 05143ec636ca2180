#pragma once

#include <cstddef>

// Pixel memory of many megabytes for pictures, asked of the system directly and in huge pages
// where it offers them: a 12-megapixel picture faulted in 4 KiB at a time spent more time in the
// system than its JPEG took to decode, and the image library's own bitmaps are cleared first,
// which faults in every page before the decoder writes it. The memory comes cleared.

// Blocks from this size on come from here; smaller ones are not worth a mapping of their own.
inline constexpr size_t PixelBlockFrom = size_t{1} << 20;

// A block of at least `bytes`, cleared and aligned to a huge page; null when memory runs out.
void* MapPixelBlock(size_t bytes);

// Gives a block back; false, doing nothing, for memory that MapPixelBlock did not hand out.
bool UnmapPixelBlock(void* block) noexcept;
