/*
 * Converts between a morph's own frames, layout-wide frames and seconds for the current layout.
 * Each span comes from MorphFrameSpan in 64-bit arithmetic, layout-wide frames are found by
 * walking the morph list in order, and results are clamped into int range at the end. Time helpers
 * return 0 without a layout or when frames per second is not positive.
 */
#include "engine/model/frame_arithmetic.h"

#include <algorithm>
#include <climits>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"

namespace {

int CapToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

std::int64_t MorphFrameSpan(const Morph& morph) {
    const MorphOptions& o = morph.Options;
    switch (morph.Type) {
        case MorphTypeComposite:
            return 1;
        case MorphTypeLinked:
            // A linked morph has no start hold; it begins straight with its transition.
            return std::int64_t{o.Frames} + o.HoldFrames[1];
        default:
            return std::int64_t{o.HoldFrames[0]} + o.Frames + o.HoldFrames[1];
    }
}

double TransitionFramePosition(const Morph& morph, int k) {
    const int frames = morph.Options.Frames;
    if (morph.Type == MorphTypeLinked) {
        if (frames < 1) return 1.0;
        // With 4 frames, k = 0 gives 0.25 and k = 3 gives 1.0, so a linked morph never shows
        // position 0.
        return static_cast<double>(k + 1) / frames;
    }
    // A single transition frame shows the start picture rather than dividing by zero.
    if (frames < 2) return 0.0;
    // With 5 frames, k = 0 gives 0 and k = 4 gives 1, both ends included.
    return static_cast<double>(k) / (frames - 1);
}

int GetMorphFrameCount(int morph) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return 0;
    const Morph* m = layout->MorphAt(morph);
    return m != nullptr ? CapToInt(MorphFrameSpan(*m)) : 0;
}

int GetTotalFrameCount() {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return 0;
    std::int64_t total = 0;
    for (const auto& morph : layout->morphs) {
        total += MorphFrameSpan(*morph);
        // Once past the largest int the answer is already capped, so the remaining spans are not
        // added.
        if (total > INT_MAX) return INT_MAX;
    }
    return CapToInt(total);
}

double GetTotalDuration() {
    const Layout* layout = CurrentLayout();
    // Written as a negated test so that a NaN rate also counts as unusable.
    if (layout == nullptr || !(layout->settings.fps > 0.0f)) return 0.0;
    return GetTotalFrameCount() / static_cast<double>(layout->settings.fps);
}

double FrameToSeconds(int frame) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr || !(layout->settings.fps > 0.0f)) return 0.0;
    return frame / static_cast<double>(layout->settings.fps);
}

int MorphFrameToGlobalFrame(int morph, int frame, int skipStartHold) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return 0;
    const Morph* target = layout->MorphAt(morph);
    if (target == nullptr) return 0;
    std::int64_t global = frame;
    // A morph's global start is the sum of the spans of all morphs before it.
    for (int i = 0; i < morph; ++i) global += MorphFrameSpan(*layout->morphs[i]);
    // With a start hold of 10 and frame 3, the result is the morph's start plus 13; frame 0 stays
    // on the span's first frame.
    if (skipStartHold != 0 && frame != 0 && target->Type != MorphTypeLinked)
        global += target->Options.HoldFrames[0];
    return CapToInt(global);
}

int GlobalFrameToMorphFrame(int globalFrame, int* morph, int* frame) {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    int index = 0;
    std::int64_t remaining = globalFrame;
    const int count = layout->MorphCount();
    // With spans 10 and 20, global frame 25 gives morph 1, frame 15; global frame 30 runs past
    // both and leaves index equal to the count.
    while (index < count) {
        const std::int64_t span = MorphFrameSpan(*layout->morphs[index]);
        if (remaining < span) break;
        remaining -= span;
        ++index;
    }
    *morph = index;
    *frame = CapToInt(remaining);
    // Frame still holds the leftover past the last span when BadIndex is returned.
    return index < count ? Ok : BadIndex;
}
