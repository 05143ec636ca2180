#pragma once

#include <cstdint>
#include <memory>

struct FIBITMAP;

// Unloads an image-library bitmap; a null pointer is fine.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const;
};

// The one owner of an image-library bitmap.
using BitmapHandle = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// The largest 32-bit bitmap the engine allocates, width x height x 4 bytes (16384 x 16384),
// well below what a 32-bit pitch can address.
inline constexpr std::int64_t MaxBitmapBytes = std::int64_t{1} << 30;

// True when a 32-bit bitmap of this size stays within MaxBitmapBytes; sizes in 64 bits.
bool FitsBitmapCap(long long width, long long height);

// A new 32-bit bitmap of width x height, or an empty handle when it is too large or cannot be
// allocated.
BitmapHandle AllocateBitmap32(int width, int height);

// Width and height of a bitmap; 320 x 240 for none, the size a missing picture has.
void GetBitmapSizeOr320x240(const FIBITMAP* bitmap, int* width, int* height);
