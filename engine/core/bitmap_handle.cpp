#include "engine/core/bitmap_handle.h"

#include <FreeImage.h>

#include <cstdint>

void BitmapDeleter::operator()(FIBITMAP* bitmap) const {
    if (bitmap != nullptr) FreeImage_Unload(bitmap);
}

bool FitsBitmapCap(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= MaxBitmapBytes && height <= MaxBitmapBytes &&
           width * height * 4 <= MaxBitmapBytes;
}

BitmapHandle AllocateBitmap32(int width, int height) {
    if (!FitsBitmapCap(width, height)) return {};
    return BitmapHandle(FreeImage_Allocate(width, height, 32));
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
    if (m_pixels == nullptr || (!m_shared && m_pixels.use_count() == 1)) return m_pixels.get();
    BitmapHandle own(FreeImage_Clone(m_pixels.get()));
    if (!own) return nullptr;
    m_pixels.reset(own.release(), BitmapDeleter{});
    m_shared = false;
    return m_pixels.get();
}
