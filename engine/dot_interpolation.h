#pragma once

#include <vector>

#include "engine/morph.h"

// Pure helpers from which the render kernel assembles one frame of a morph.

// out := a blended toward b by t (a copy of a at t <= 0, of b at t >= 1). b must be at least
// as long as a.
void InterpolateDots(const MeshPointList& a, const MeshPointList& b, double t, MeshPointList& out);

// Maps points from one picture size to another, pixel centre onto pixel centre, in
// thousandths of a pixel.
void ScaleDots(MeshPointList& out, int toWidth, int toHeight, const MeshPointList& points,
               int fromWidth, int fromHeight);

// The blend factor (0..1) of each of count dots at time t, read from the typed fade points of
// the morph's own key frames: earlierStart is the last key frame at or before the frame (or
// none), laterStart the first after it (or none).
void EvaluateDotFades(const KeyFrameMap& keyFrames, const KeyFrame* earlierStart,
                      const KeyFrame* laterStart, double t, int count, std::vector<float>& out);
