#include "engine/undo/exact_positions.h"

#include <cstring>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"

namespace {

struct PendingState {
    std::unique_ptr<PositionSnapshot> snapshot;
    int depth = 0;
};

PendingState& Pending() {
    static PendingState state;
    return state;
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Visits every position of a layout in one fixed order; `shape` receives the structure.
template <typename Visit>
void VisitPositions(Layout& layout, std::vector<int>* shape, Visit visit) {
    if (shape != nullptr) shape->push_back(layout.MorphCount());
    for (auto& morph : layout.morphs) {
        if (shape != nullptr) shape->push_back(static_cast<int>(morph->Dots.size()));
        for (int side = 0; side < 2; ++side) {
            bool changed = false;
            for (Dot& dot : morph->Dots) {
                changed |= visit(dot.X[side]);
                changed |= visit(dot.Y[side]);
            }
            if (changed) morph->Pictures[side].MeshStale = 1;
        }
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

}  // namespace

PositionSnapshot::PositionSnapshot(const Layout& layout) {
    // Only read: the visitor reports no change, so no flag is set.
    VisitPositions(const_cast<Layout&>(layout), &m_shape, [this](float& value) {
        m_values.push_back(value);
        return false;
    });
}

bool PositionSnapshot::Restore(Layout& layout) const {
    std::vector<int> shape;
    VisitPositions(layout, &shape, [](float&) { return false; });
    if (shape != m_shape) return false;
    size_t next = 0;
    VisitPositions(layout, nullptr, [&](float& value) {
        const float stored = m_values[next++];
        if (SameBits(value, stored)) return false;
        value = stored;
        return true;
    });
    return true;
}

ExactPositionsGuard::ExactPositionsGuard() {
    PendingState& pending = Pending();
    if (pending.depth++ > 0) return;
    m_owner = true;
    if (const Layout* layout = CurrentLayout())
        pending.snapshot = std::make_unique<PositionSnapshot>(*layout);
}

ExactPositionsGuard::~ExactPositionsGuard() {
    PendingState& pending = Pending();
    --pending.depth;
    if (m_owner) pending.snapshot.reset();
}

std::unique_ptr<PositionSnapshot> TakePendingPositions() {
    return std::move(Pending().snapshot);
}
