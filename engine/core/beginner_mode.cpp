/*
 * Holds the flag in one file-local boolean, on at start.
 */
#include "engine/core/beginner_mode.h"

namespace {
bool g_beginnerMode = true;
}  // namespace

int GetBeginnerMode() {
    return g_beginnerMode ? 1 : 0;
}

void SetBeginnerMode(int flag) {
    g_beginnerMode = flag != 0;
}
