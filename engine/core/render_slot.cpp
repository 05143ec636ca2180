/*
 * Two fixed render slots hold scratch pixel buffers that grow in 256 KB steps and are reused while
 * they are large enough; any slot number other than 1 falls back to slot 0.
 */
#include "engine/core/render_slot.h"

#include <cstdlib>
#include <new>

namespace {

RenderSlot g_slots[RenderSlotCount];

constexpr uint64_t ScratchGranule = 256 * 1024;
constexpr uint64_t ScratchLimit = 0xFFFF0001ull;

}  // namespace

RenderSlot& GetRenderSlot(int slot) {
    return g_slots[slot == 1 ? 1 : 0];
}

int EnsureScratchBuffer(int slot, uint64_t bytes) {
    RenderSlot& target = GetRenderSlot(slot);
    if (bytes < ScratchLimit && target.pixels != nullptr && target.capacityBytes >= bytes) return 0;
    FreeScratchBuffer(slot);
    if (bytes >= ScratchLimit) return 1;
    // The last granule is cut short so that no buffer exceeds 0xFFFF0000 bytes.
    const uint64_t rounded = bytes > 0xFFFC0000ull
                                 ? 0xFFFF0000ull
                                 : (bytes + ScratchGranule - 1) / ScratchGranule * ScratchGranule;
    // For example, 300000 bytes rounds up to two granules, 524288 bytes, and a request of 0 still
    // gets one granule.
    void* memory = std::malloc(rounded == 0 ? ScratchGranule : rounded);
    if (memory == nullptr) return 1;
    target.pixels = static_cast<uint32_t*>(memory);
    target.capacityBytes = rounded == 0 ? ScratchGranule : rounded;
    return 0;
}

void FreeScratchBuffer(int slot) {
    RenderSlot& target = GetRenderSlot(slot);
    std::free(target.pixels);
    target.pixels = nullptr;
    target.capacityBytes = 0;
}
