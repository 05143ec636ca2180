#pragma once

// For the tests: PNG files as the libraries write them, the reference our own PNG writer's
// bytes must equal, and bitmaps to write.

#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "render/encoding/png_alpha.h"

namespace writer_test {

enum class PngPicture { Noise, Flat, Photo, Halving };

// Photo: smooth ramps with a little noise and a hard edge, where the adaptive filtering picks
// different filters row by row; Noise defeats every filter, Flat suits them all equally;
// Halving (each pixel half its left neighbour) suits the Average filter best.
inline BitmapHandle MakePngTestBitmap(int width, int height, bool alpha, PngPicture picture) {
    BitmapHandle bitmap(FreeImage_Allocate(width, height, alpha ? 32 : 24));
    const unsigned channels = alpha ? 4 : 3;
    std::mt19937 random(static_cast<unsigned>(width * 31 + height));
    for (int y = 0; y < height; ++y) {
        uint8_t* line = FreeImage_GetScanLine(bitmap.get(), y);
        for (int x = 0; x < width; ++x)
            for (unsigned c = 0; c < channels; ++c) {
                int value = 0;
                switch (picture) {
                    case PngPicture::Noise:
                        value = static_cast<int>(random());
                        break;
                    case PngPicture::Flat:
                        value = 90 + 40 * c;
                        break;
                    case PngPicture::Photo:
                        value = x * (c + 1) + y * 2 + static_cast<int>(random() % 5) +
                                (x > width / 3 && y % 7 < 3 ? 100 : 0);
                        break;
                    case PngPicture::Halving:
                        value = 255 >> (x % 9);
                        break;
                }
                line[x * channels + c] = static_cast<uint8_t>(value);
            }
    }
    return bitmap;
}

// What the libraries write: the image library's PNG saver for 24-bit bitmaps,
// SavePngWithAlpha for 32-bit ones. Empty when they fail.
inline std::vector<uint8_t> LibraryPngFile(FIBITMAP* bitmap, bool alpha) {
    std::vector<uint8_t> bytes;
    if (alpha) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) return bytes;
        if (SavePngWithAlpha(bitmap, file)) {
            bytes.resize(static_cast<size_t>(std::ftell(file)));
            std::rewind(file);
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
        std::fclose(file);
        return bytes;
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    if (FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, PNG_DEFAULT)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes.assign(data, data + size);
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

}  // namespace writer_test
