/*
 * Saves a 32-bit bitmap through libpng's simplified writer, picking BGRA or RGBA from the
 * library's red byte position and passing the bottom-up rows with a negative stride.
 */
#include "render/encoding/png_alpha.h"

#include <FreeImage.h>
#include <png.h>

#include <climits>
#include <cstring>

bool SavePngWithAlpha(FIBITMAP* bitmap, std::FILE* file) {
    if (bitmap == nullptr || file == nullptr || FreeImage_GetBPP(bitmap) != 32) return false;
    const unsigned pitch = FreeImage_GetPitch(bitmap);
    // The pitch is negated as a png_int_32 below, so it must fit in an int.
    if (pitch > static_cast<unsigned>(INT_MAX)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = FreeImage_GetWidth(bitmap);
    image.height = FreeImage_GetHeight(bitmap);
    // Red at byte 2 means pixels are stored blue first.
    image.format = FI_RGBA_RED == 2 ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    // A negative stride says the rows are stored bottom-up, as the image library keeps them.
    const bool written = png_image_write_to_stdio(&image, file, 0, FreeImage_GetBits(bitmap),
                                                  -static_cast<png_int_32>(pitch), nullptr) != 0;
    // Called whether or not the write succeeded, to release libpng's state.
    png_image_free(&image);
    return written;
}
