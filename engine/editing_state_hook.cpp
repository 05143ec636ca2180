/*
 * Gives each editing-state hook an empty body: every call here does nothing and keeps nothing.
 */
#include "engine/editing_state_hook.h"

void PruneEditingState() {}
void ResetFocusPicture() {}
void ResetDotSelection() {}
void ResetLineSelection() {}
void ApplyDotSelectionSnapshot(int, int, int, int, const std::set<int>&) {}
void ApplyLineSelectionSnapshot(int, int, int, int, const std::set<int>&) {}
