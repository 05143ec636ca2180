/*
 * Allocates, sizes, frees and copies image-library bitmaps. Large 32-bit bitmaps take their pixels
 * from a separately mapped block, which the deleter hands back after unloading. PictureBitmap
 * copies shared pixels before any change.
 */
#include "engine/core/bitmap_handle.h"

#include <FreeImage.h>

#include <cstdint>

#include "engine/core/pixel_blocks.h"

void BitmapDeleter::operator()(FIBITMAP* bitmap) const {
    if (bitmap == nullptr) return;
    // A large bitmap of AllocateBitmap32 only borrows its pixels, which go back after it.
    BYTE* const pixels = FreeImage_GetBits(bitmap);
    FreeImage_Unload(bitmap);
    UnmapPixelBlock(pixels);
}

bool FitsBitmapCap(long long width, long long height) {
    // Each side is capped before multiplying, so width x height x 4 cannot overflow 64 bits. 16384
    // x 16384 x 4 is exactly 2^30 and fits; 16385 x 16384 does not.
    return width >= 1 && height >= 1 && width <= MaxBitmapBytes && height <= MaxBitmapBytes &&
           width * height * 4 <= MaxBitmapBytes;
}

BitmapHandle AllocateBitmap32(int width, int height) {
    if (!FitsBitmapCap(width, height)) return {};
    const size_t pitch = static_cast<size_t>(width) * 4;
    const size_t bytes = pitch * static_cast<size_t>(height);
    if (bytes < PixelBlockFrom) return BitmapHandle(FreeImage_Allocate(width, height, 32));
    void* const pixels = MapPixelBlock(bytes);
    if (pixels == nullptr) return {};
    // Rows bottom-up from the block's start, as the library lays out its own.
    FIBITMAP* const bitmap =
        FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(pixels), FIT_BITMAP, width, height,
                                       static_cast<int>(pitch), 32, 0, 0, 0, FALSE);
    // A bitmap that cannot be made leaves the mapped block without an owner, so it is unmapped
    // here.
    if (bitmap == nullptr) UnmapPixelBlock(pixels);
    return BitmapHandle(bitmap);
}

void GetBitmapSizeOr320x240(const FIBITMAP* bitmap, int* width, int* height) {
    if (bitmap == nullptr) {
        *width = 320;
        *height = 240;
        return;
    }
    FIBITMAP* b = const_cast<FIBITMAP*>(bitmap);
    *width = static_cast<int>(FreeImage_GetWidth(b));
    *height = static_cast<int>(FreeImage_GetHeight(b));
}

FIBITMAP* PictureBitmap::Writable() {
    // Pixels stay in place when there are none, or when this picture alone holds pixels that did
    // not come from a shared store. Otherwise it clones them, and the other holders keep the old
    // pixels.
    if (m_pixels == nullptr || (!m_shared && m_pixels.use_count() == 1)) return m_pixels.get();
    BitmapHandle own(FreeImage_Clone(m_pixels.get()));
    if (!own) return nullptr;
    m_pixels.reset(own.release(), BitmapDeleter{});
    m_shared = false;
    return m_pixels.get();
}
