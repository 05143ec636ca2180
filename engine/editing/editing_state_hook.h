#pragma once

#include <set>

// Functions of the editing state (focus picture, hover, active and selected dots and lines)
// that the undo manager, the undo commands and the layout document call; defined in
// editing_state.cpp.

// Clears hover, active and selection indices that no longer name an existing morph, dot or
// line; called after every undo and redo, which may remove any of them.
void PruneEditingState();

void ResetFocusPicture();
void ResetDotSelection();
void ResetLineSelection();

// A selection snapshot put back by undo or redo: the picture becomes the focus picture; in a
// dot tool (edit modes 1 and 2) the active dot, and in the dot selection tool (mode 2) the
// selection, take the snapshot's; the line state is cleared.
void ApplyDotSelectionSnapshot(int morph, int side, int location, int active,
                               const std::set<int>& selection);
// The mirror for lines: modes 3 and 4 set the active line, mode 4 the selection; the dot state
// is cleared.
void ApplyLineSelectionSnapshot(int morph, int side, int location, int active,
                                const std::set<int>& selection);
