#pragma once

#include <memory>
#include <vector>

class Layout;

// Every dot and key-dot position of a layout, in model order, with the shape it was taken
// from (dot counts, key-frame locations and key-dot counts), and the frames they lie in: the
// output size, the picture bounds and the dot borders. Undo and redo of the steps that
// rescale positions (picture loads, size and bounds changes, morph inserts, deletions and type
// changes) put these stored values back: rescaling again rounds and clamps, and would not give
// back the positions the user left.
class PositionSnapshot {
public:
    explicit PositionSnapshot(const Layout& layout);
    // Writes the stored positions into a layout of the same shape, flagging the meshes of what
    // changed; a layout of another shape is left alone. True when the shapes matched.
    bool Restore(Layout& layout) const;

private:
    std::vector<int> m_shape;
    std::vector<float> m_values;
    std::vector<int> m_frames;
};

// The positions before and after one undo step; the after-positions are taken when the step
// is first undone.
struct ExactPositions {
    std::unique_ptr<PositionSnapshot> before;
    std::unique_ptr<PositionSnapshot> after;
};

// Marks an editing operation whose undo step keeps exact positions: the constructor takes the
// positions before anything changes; the undo step created (or still collecting, without its
// own) while the guard lives takes them. Nesting keeps the outermost snapshot.
class ExactPositionsGuard {
public:
    ExactPositionsGuard();
    ~ExactPositionsGuard();
    ExactPositionsGuard(const ExactPositionsGuard&) = delete;
    ExactPositionsGuard& operator=(const ExactPositionsGuard&) = delete;

private:
    bool m_owner = false;
};

// For the undo manager: the pending snapshot of the operation now running, or nullptr; the
// caller takes it.
std::unique_ptr<PositionSnapshot> TakePendingPositions();
