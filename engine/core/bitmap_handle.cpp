#include "engine/core/bitmap_handle.h"

#include <FreeImage.h>

#include <cstdint>

void BitmapDeleter::operator()(FIBITMAP* bitmap) const {
    if (bitmap != nullptr) FreeImage_Unload(bitmap);
}

BitmapHandle AllocateBitmap32(int width, int height) {
    // Width x height x 4 in 64 bits, capped well below what a 32-bit pitch can address.
    constexpr std::int64_t MaxBytes = std::int64_t{1} << 30;
    if (width < 1 || height < 1) return {};
    if (std::int64_t{width} * std::int64_t{height} * 4 > MaxBytes) return {};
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
