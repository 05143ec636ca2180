#pragma once

#include <memory>

struct FIBITMAP;

// Unloads an image-library bitmap; a null pointer is fine.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const;
};

// The one owner of an image-library bitmap.
using BitmapHandle = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// A new 32-bit bitmap of width x height, or an empty handle when it is too large or cannot be
// allocated.
BitmapHandle AllocateBitmap32(int width, int height);

// Width and height of a bitmap; 320 x 240 for none, the size a missing picture has.
void GetBitmapSizeOr320x240(const FIBITMAP* bitmap, int* width, int* height);
