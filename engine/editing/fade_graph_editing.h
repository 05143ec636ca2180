#pragma once

// Reading and changing the fade graphs of dots: one point per key frame of the morph's own
// timeline, in ascending location, holding the dot's key-dot fade type and fade. Arrays hold one
// entry per key frame (CountFadeGraphGroups gives their number) or per listed dot. Results are
// EngineResult codes: 0, 2 for a bad morph or dot index, 4 without a layout.

int GetDotFadeGraph(int morph, int dot, float* locations, int* fadeTypes, float* fades);
// Gives every listed dot the same graph in undo group 700, left open. Fade types outside 0..2
// become 0 and fades are limited to -100..200, also in the caller's arrays.
int SetDotsFadeGraph(int morph, int count, const int* dots, int* fadeTypes, float* fades);
// Preset 0: fade 0 with a line point; 1: fade 100 with a line point; any other: fade 50 with
// the point disabled.
int ResetDotsFadeGraph(int morph, int count, const int* dots, int preset);
int CountFadeGraphGroups(int morph, int count, const int* dots, int* groups, int* keyFrames);
// Dots with equal graphs share a group; the greatest graph is group 0.
int GetFadeGraphGroups(int morph, int count, const int* dots, int* groupOfDot);
