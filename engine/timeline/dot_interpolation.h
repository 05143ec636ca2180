#pragma once

#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/model/key_frame.h"

// Pure helpers from which a frame's dot positions and fades are assembled.

// Linear blend of two point lists: a copy of a for t <= 0, of b for t >= 1, else
// a x (1 - t) + b x t per point in double precision, stored as floats with Flags 0.
// b must be at least as long as a.
void InterpolateDots(const MeshPointList& a, const MeshPointList& b, double t, MeshPointList& out);

// Maps points from a fromWidth x fromHeight picture onto a toWidth x toHeight one, pixel
// centres onto pixel centres: (p + 0.5) x to / from - 0.5, rounded to 0.001; Flags 0.
void ScaleDots(MeshPointList& out, int toWidth, int toHeight, const MeshPointList& points,
               int fromWidth, int fromHeight);

// The blend factor (0..1) of each of `count` dots at time t, read from the fade points of a
// morph's own key frames (ordered by location): linear between the typed fade points before
// and after t, with (0, 0) and (1, 1) standing in at the ends. earlierStart and laterStart
// are key frames of `keyFrames` (or null) where the two searches begin.
void EvaluateDotFades(const std::vector<const KeyFrame*>& keyFrames, const KeyFrame* earlierStart,
                      const KeyFrame* laterStart, double t, int count, std::vector<float>& out);
