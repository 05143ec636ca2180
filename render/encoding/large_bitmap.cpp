/*
 * Allocates pixel memory with AllocateLarge and wraps it in a library bitmap that only borrows it,
 * handing the block out only when both steps succeed.
 */
#include "render/encoding/large_bitmap.h"

#include <FreeImage.h>

#include <new>

#include "render/encoding/large_buffer.h"

FIBITMAP* NewBitmapOnLargeBlock(int width, int height, unsigned pitch, unsigned bits,
                                unsigned redMask, unsigned greenMask, unsigned blueMask,
                                void*& block) {
    block = nullptr;
    void* pixels = nullptr;
    try {
        // Widening pitch before multiplying keeps the product in size_t.
        pixels = AllocateLarge(size_t{pitch} * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    FIBITMAP* bitmap =
        FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(pixels), FIT_BITMAP, width, height,
                                       int(pitch), bits, redMask, greenMask, blueMask, FALSE);
    if (bitmap == nullptr) {
        FreeLarge(pixels);
        return nullptr;
    }
    // block is set last, so it stays null on every failure path.
    block = pixels;
    return bitmap;
}
