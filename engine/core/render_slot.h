#pragma once

#include <cstddef>
#include <cstdint>

// One of the two render targets: 0 for everything drawn on the user-interface thread
// (views, preview, single frames, thumbnails), 1 for a whole-layout render on the worker.
// Pixels are 0xAARRGGBB with rows stored bottom-up.
struct RenderSlot {
    uint32_t* pixels = nullptr;
    size_t capacityBytes = 0;
    int rowLength = 0;  // pixels per row, the image width
    int height = 0;
    int originX = 0;  // pixel (x, row) is pixels[(row - originY) * rowLength - originX + x]
    int originY = 0;
    int clipXMin = 0;  // max bounds exclusive, rows counted from the bottom
    int clipXMax = 0;
    int clipYMin = 0;
    int clipYMax = 0;
    double viewScale = 1.0;
    double viewOffset = 0.5;

    uint32_t* pixelAt(int x, int row) {
        return pixels + (static_cast<ptrdiff_t>(row - originY) * rowLength - originX + x);
    }
};

constexpr int RenderSlotCount = 2;

RenderSlot& GetRenderSlot(int slot);

// Makes sure the slot's buffer holds at least the bytes asked for; a larger buffer is
// allocated in multiples of 256 KB and the old contents are not kept. Requests of
// 0xFFFF0001 bytes or more, or a failed allocation, leave the slot empty and answer 1.
int EnsureScratchBuffer(int slot, uint64_t bytes);

// Frees the slot's buffer; capacity 0.
void FreeScratchBuffer(int slot);
