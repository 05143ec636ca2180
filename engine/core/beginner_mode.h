#pragma once

// The beginner-mode preference: 1 on, 0 off. Kept in memory only; on at start. No engine
// operation depends on it; the user interface reads it.
int GetBeginnerMode();
// On for any non-zero flag.
void SetBeginnerMode(int flag);
