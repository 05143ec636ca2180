/*
 * Records dot positions exactly and puts them back for undo. Two visitors walk a layout in one
 * fixed order: VisitFrames covers the output size and each picture's bounds and dot border, and
 * VisitPositions covers every dot and key-dot coordinate while also recording the layout's shape.
 * A snapshot stores both walks. Restore compares shapes first, then writes the frames back, refits
 * views and meshes when a frame changed, and writes the positions last. ExactPositionsGuard keeps
 * one pending snapshot for each outermost guard, which the undo manager takes with
 * TakePendingPositions.
 */
#include "engine/undo/exact_positions.h"

#include <cstring>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"

namespace {

// Shared by all guards: depth counts the live ones, and only the outermost fills snapshot.
struct PendingState {
    std::unique_ptr<PositionSnapshot> snapshot;
    int depth = 0;
};

PendingState& Pending() {
    static PendingState state;
    return state;
}

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different and a NaN equals
// itself; Restore rewrites any value whose bits differ.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Visits every position of a layout in one fixed order; `shape` receives the structure.
template <typename Visit>
void VisitPositions(Layout& layout, std::vector<int>* shape, Visit visit) {
    // The shape is the morph count, then for each morph its dot count, then for each key-frame
    // side its key-frame count and each key frame's location and key-dot count. A differing count
    // or location therefore makes two shapes unequal.
    if (shape != nullptr) shape->push_back(layout.MorphCount());
    for (auto& morph : layout.morphs) {
        if (shape != nullptr) shape->push_back(static_cast<int>(morph->Dots.size()));
        for (int side = 0; side < 2; ++side) {
            bool changed = false;
            for (Dot& dot : morph->Dots) {
                changed |= visit(dot.X[side]);
                changed |= visit(dot.Y[side]);
            }
            // A side's picture mesh is flagged only when the visitor reported a change to one of
            // that side's coordinates.
            if (changed) morph->Pictures[side].MeshStale = 1;
        }
        // The morph's own key frames come first, then those of pictures 0 and 1; taking and
        // restoring must use the same order, because values are matched by position alone.
        for (int side : {MorphSide, 0, 1}) {
            KeyFrameMap& map = morph->KeyFramesOf(side);
            if (shape != nullptr) shape->push_back(static_cast<int>(map.size()));
            for (auto& [location, keyFrame] : map) {
                if (shape != nullptr) {
                    shape->push_back(location);
                    shape->push_back(static_cast<int>(keyFrame.KeyDots.size()));
                }
                bool changed = false;
                for (KeyDot& keyDot : keyFrame.KeyDots) {
                    changed |= visit(keyDot.X);
                    changed |= visit(keyDot.Y);
                    changed |= visit(keyDot.X2);
                    changed |= visit(keyDot.Y2);
                }
                if (changed) keyFrame.MeshStale = 1;
            }
        }
    }
}

// Visits the output size, every picture's bounds and dot border.
template <typename Visit>
void VisitFrames(Layout& layout, Visit visit) {
    visit(layout.settings.width);
    visit(layout.settings.height);
    for (auto& morph : layout.morphs) {
        MorphOptions& o = morph->Options;
        for (int side = 0; side < 2; ++side)
            for (int* value :
                 {&o.X1[side], &o.Y1[side], &o.X2[side], &o.Y2[side], &o.DotBorder[side]})
                visit(*value);
    }
}

// After frames changed: the views' sizes, the warps' canvases and every mesh follow.
void RefitAfterFrames(Layout& layout) {
    for (auto& morph : layout.morphs) {
        for (int side = 0; side < 2; ++side) {
            morph->ApplyPictureZoom(side, NoLocation, morph->Pictures[side].Zoom);
            morph->Pictures[side].MeshStale = 1;
        }
        for (auto& [location, keyFrame] : morph->KeyFrames) {
            morph->ApplyPictureZoom(MorphSide, location, keyFrame.Zoom);
            keyFrame.MeshStale = 1;
        }
        // A warp's canvas is reset when its target picture has no bitmap or its bitmap size
        // differs from the frame size just computed.
        if (morph->Type == MorphTypeWarp) {
            const int side = morph->WarpTargetSide();
            int width = 0, height = 0, border = 0, bw = 0, bh = 0;
            morph->GetPictureFrameSize(side, NoLocation, width, height, border);
            GetBitmapSizeOr320x240(morph->Pictures[side].Bitmap.get(), &bw, &bh);
            if (morph->Pictures[side].Bitmap == nullptr || bw != width || bh != height)
                morph->ResetWarpCanvas();
        }
    }
}

}  // namespace

PositionSnapshot::PositionSnapshot(const Layout& layout) {
    // The visitors take non-const references, hence the const_cast; this lambda only copies each
    // value.
    VisitFrames(const_cast<Layout&>(layout), [this](int& value) { m_frames.push_back(value); });
    // Only read: the visitor reports no change, so no flag is set.
    VisitPositions(const_cast<Layout&>(layout), &m_shape, [this](float& value) {
        m_values.push_back(value);
        return false;
    });
}

bool PositionSnapshot::Restore(Layout& layout) const {
    std::vector<int> shape;
    VisitPositions(layout, &shape, [](float&) { return false; });
    // A layout of another shape gets no writes at all: the check comes before any frame or
    // position is touched.
    if (shape != m_shape) return false;
    size_t frame = 0;
    bool framesChanged = false;
    // Equal shapes mean equal morph counts, so the frame walk yields as many values as were
    // stored: 2 + 10 per morph, 42 for four morphs.
    VisitFrames(layout, [&](int& value) {
        const int stored = m_frames[frame++];
        framesChanged |= value != stored;
        value = stored;
    });
    // The refit runs before the positions are written, so the stored positions are the last values
    // written.
    if (framesChanged) RefitAfterFrames(layout);
    size_t next = 0;
    VisitPositions(layout, nullptr, [&](float& value) {
        const float stored = m_values[next++];
        if (SameBits(value, stored)) return false;
        value = stored;
        return true;
    });
    // The stored positions are the ones the user left; clamping them again would move them.
    for (auto& morph : layout.morphs) morph->DotsNeedClamp = 0;
    return true;
}

ExactPositionsGuard::ExactPositionsGuard() {
    PendingState& pending = Pending();
    // Post-increment: the first guard sees 0 and becomes the owner, while nested guards only
    // count.
    if (pending.depth++ > 0) return;
    m_owner = true;
    // With no layout open, no snapshot is taken and the undo manager will find nullptr.
    if (const Layout* layout = CurrentLayout())
        pending.snapshot = std::make_unique<PositionSnapshot>(*layout);
}

ExactPositionsGuard::~ExactPositionsGuard() {
    PendingState& pending = Pending();
    --pending.depth;
    // The owner drops whatever is still pending; if the undo manager already took it, the pointer
    // is empty and reset does nothing.
    if (m_owner) pending.snapshot.reset();
}

std::unique_ptr<PositionSnapshot> TakePendingPositions() {
    // Moving it out leaves the pending pointer empty, so a second call returns nullptr.
    return std::move(Pending().snapshot);
}
