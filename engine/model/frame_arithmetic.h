#pragma once

#include <cstdint>

class Morph;

// Frames of one morph's span: start hold + transition + end hold for a morph or warp,
// transition + end hold for a linked morph, 1 for a composite. 64-bit: holds are unbounded ints.
std::int64_t MorphFrameSpan(const Morph& morph);

// Where transition frame k of a morph lies on its own timeline, 0..1: k / (frames - 1) for a
// morph or warp (0 when it has a single frame), (k + 1) / frames for a linked morph.
double TransitionFramePosition(const Morph& morph, int k);

// The morph's span; 0 without a layout or for an index outside the list.
int GetMorphFrameCount(int morph);
// The sum of all spans, capped at the largest int; 0 without a layout.
int GetTotalFrameCount();
// Total frame count / frames per second; 0 without a layout.
double GetTotalDuration();
// frame / frames per second; 0 without a layout.
double FrameToSeconds(int frame);
// The global frame of a frame of a morph's span; with skipStartHold, frame counts transition
// frames and frames after 0 move past the start hold. 0 without a layout or for a bad index.
int MorphFrameToGlobalFrame(int morph, int frame, int skipStartHold);
// EngineResult: 0, 2 when the frame lies beyond the last span (morph = morph count), 4 without
// a layout.
int GlobalFrameToMorphFrame(int globalFrame, int* morph, int* frame);
