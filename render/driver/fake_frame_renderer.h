#pragma once

// A stand-in frame source for the driver tests and benchmark: paints every frame in one
// colour that names the morph and the local frame, so the order, holds and repeats of what
// reaches a writer can be read back from the output.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "render/driver/render_driver.h"

namespace fake_frames {

// 0x00MMFFff: morph + 1 in red, the local frame in green and its high bits in blue.
inline uint32_t FrameColour(int morph, int frame) {
    return static_cast<uint32_t>((morph + 1) & 0xFF) << 16 |
           static_cast<uint32_t>(frame & 0xFF) << 8 | static_cast<uint32_t>((frame >> 8) & 0xFF);
}

struct Call {
    int slot, morph, frame, keyLocation, width, height, regionX, regionY, regionWidth, regionHeight,
        useOptions, speed, exact, drawDots, drawLines, drawTriangles;
};

struct State {
    std::vector<Call> calls;
    int failAtCall = -1;  // the 0-based call that answers failResult
    int failResult = 1;
    bool fitToLayout = true;  // fit the layout's aspect into the target as the renderer does
};

inline State& Current() {
    static State state;
    return state;
}

inline int Render(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                  int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
                  int speed, int exact, int drawDots, int drawLines, int drawTriangles,
                  uint32_t** pixels) {
    State& state = Current();
    state.calls.push_back({slot, morph, frame, keyLocation, *width, *height, regionX, regionY,
                           regionWidth, regionHeight, useOptions, speed, exact, drawDots, drawLines,
                           drawTriangles});
    if (static_cast<int>(state.calls.size()) - 1 == state.failAtCall) return state.failResult;
    if (state.fitToLayout && exact == 0) {
        const OutputSettings& settings = CurrentLayout()->settings;
        const double layoutAspect = static_cast<double>(settings.width) / settings.height;
        const double targetAspect = static_cast<double>(*width) / *height;
        if (layoutAspect <= targetAspect) {
            const double s = static_cast<double>(*height) / settings.height;
            *width = static_cast<int>(settings.width * s + 0.5);
        } else {
            const double s = static_cast<double>(*width) / settings.width;
            *height = static_cast<int>(settings.height * s + 0.5);
        }
    }
    const uint64_t count = static_cast<uint64_t>(*width) * *height;
    if (EnsureScratchBuffer(slot, count * 4) != 0) return 1;
    RenderSlot& target = GetRenderSlot(slot);
    target.rowLength = *width;
    target.height = *height;
    const uint32_t colour = FrameColour(morph, frame);
    for (uint64_t i = 0; i < count; ++i) target.pixels[i] = colour;
    *pixels = target.pixels;
    return 0;
}

// The same frame filled with noise drawn from its morph and frame instead of one colour, so that
// its still does not shrink to a few bytes.
inline int RenderNoise(int slot, int morph, int frame, int keyLocation, int* width, int* height,
                       int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
                       int speed, int exact, int drawDots, int drawLines, int drawTriangles,
                       uint32_t** pixels) {
    const int rendered =
        Render(slot, morph, frame, keyLocation, width, height, regionX, regionY, regionWidth,
               regionHeight, useOptions, speed, exact, drawDots, drawLines, drawTriangles, pixels);
    if (rendered != 0) return rendered;
    uint32_t noise = FrameColour(morph, frame) * 2654435761u + 1;
    const uint64_t count = static_cast<uint64_t>(*width) * *height;
    for (uint64_t i = 0; i < count; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        (*pixels)[i] = noise | 0xFF000000u;
    }
    return 0;
}

// Installs the fake for the lifetime of the object and clears its record.
class Scope {
public:
    Scope() : m_previous(SetFrameRenderer(Render)) { Current() = State{}; }
    ~Scope() { SetFrameRenderer(m_previous); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    State& state() { return Current(); }

private:
    FrameRenderFn m_previous;
};

}  // namespace fake_frames
