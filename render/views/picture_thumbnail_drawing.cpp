/*
 * Fits a bitmap into a box by nearest-pixel sampling and writes the result into render slot 0's
 * buffer. The box is shrunk along one axis to keep the source aspect. The scratch buffer is then
 * sized for the result. Each output pixel reads the source pixel at its own coordinates times one
 * common step.
 */
#include "render/views/picture_thumbnail_drawing.h"

#include <FreeImage.h>

#include <algorithm>

#include "engine/core/bitmap_handle.h"
#include "engine/core/render_slot.h"

int DrawPictureThumbnail(FIBITMAP* bitmap, int* width, int* height, uint32_t** pixels) {
    // Anything but 32 bits per pixel is converted first, so rows are read at their real size.
    BitmapHandle converted;
    if (bitmap != nullptr && FreeImage_GetBPP(bitmap) != 32) {
        converted.reset(FreeImage_ConvertTo32Bits(bitmap));
        bitmap = converted.get();
    }
    int sourceWidth = 0, sourceHeight = 0;
    GetBitmapSizeOr320x240(bitmap, &sourceWidth, &sourceHeight);
    const int boxWidth = *width, boxHeight = *height;
    if (boxWidth <= 0 || boxHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        // No box to scale into: an empty image rather than a division by zero.
        *width = 0;
        *height = 0;
        // Even the empty image comes with slot 0's buffer.
        if (EnsureScratchBuffer(0, 0) != 0) return 1;
        *pixels = GetRenderSlot(0).pixels;
        return 0;
    }
    const float rx = static_cast<float>(sourceWidth) / static_cast<float>(boxWidth);
    const float ry = static_cast<float>(sourceHeight) / static_cast<float>(boxHeight);
    float step;
    // A source wider than the box scales by width: 640 x 480 into 100 x 100 gives step 6.4 and
    // height trunc(75 + 0.5) = 75.
    if (static_cast<float>(boxWidth) / static_cast<float>(boxHeight) <
        static_cast<float>(sourceWidth) / static_cast<float>(sourceHeight)) {
        step = rx;
        *height = static_cast<int>(static_cast<float>(sourceHeight) / step + 0.5f);
    } else {
        // Otherwise height sets the step, as with 480 x 640 in the same box, which gives width 75.
        step = ry;
        *width = static_cast<int>(static_cast<float>(sourceWidth) / step + 0.5f);
    }
    const int outWidth = *width, outHeight = *height;
    if (EnsureScratchBuffer(
            0, static_cast<uint64_t>(outWidth) * static_cast<uint64_t>(outHeight) * 4) != 0)
        return 1;
    uint32_t* out = GetRenderSlot(0).pixels;
    for (int i = 0; i < outHeight; ++i) {
        uint32_t* row = out + static_cast<int64_t>(i) * outWidth;
        if (bitmap == nullptr) {
            // Without a bitmap every pixel is white with a zero top byte.
            std::fill(row, row + outWidth, 0xFFFFFFu);
            continue;
        }
        // The clamp keeps a rounded-up product from reading past the last line or pixel.
        const int line = std::min(static_cast<int>(static_cast<float>(i) * step), sourceHeight - 1);
        const auto* source = reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(bitmap, line));
        for (int j = 0; j < outWidth; ++j)
            row[j] =
                source[std::min(static_cast<int>(static_cast<float>(j) * step), sourceWidth - 1)];
    }
    *pixels = out;
    return 0;
}
