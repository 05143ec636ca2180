#pragma once

// The layout the whole-render benchmarks render (here and in the movie encoder's), so that
// their figures and the side-by-side script's frames are of one morph.

#include <FreeImage.h>

#include <cstdint>
#include <memory>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"

// One morph of `frames` transition frames and no holds: as many frames rendered and written. With
// pictures, both have the layout's size and detail everywhere, and a 4 x 4 grid of dots that
// moves between them.
inline void UseBenchLayout(int width, int height, bool pictures, int frames) {
    auto layout = std::make_unique<Layout>();
    layout->settings.width = width;
    layout->settings.height = height;
    layout->settings.quality = 85;
    auto morph = std::make_unique<Morph>(layout.get());
    morph->Options.Frames = frames;
    if (pictures) {
        for (int side = 0; side < 2; ++side) {
            morph->Pictures[side].Bitmap = AllocateBitmap32(width, height);
            auto* bits =
                reinterpret_cast<uint32_t*>(FreeImage_GetBits(morph->Pictures[side].Bitmap.get()));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    bits[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(
                        ((x * (3 + side)) & 255) << 16 | ((y * 5) & 255) << 8 | ((x ^ y) & 255));
        }
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) {
                Dot dot;
                dot.X[0] = width * i / 5.0f;
                dot.Y[0] = height * j / 5.0f;
                dot.X[1] = dot.X[0] + width * ((i + j) % 3 - 1) / 40.0f;
                dot.Y[1] = dot.Y[0] + height * ((i * j) % 3 - 1) / 40.0f;
                morph->Dots.push_back(dot);
            }
    }
    layout->morphs.push_back(std::move(morph));
    Engine().CurrentLayout = std::move(layout);
    if (pictures) Engine().CurrentLayout->morphs[0]->RebuildLinkGroupMeshes();
}
