#pragma once

#include <functional>
#include <vector>

#include "engine/editing/editing_state.h"

// Which picture windows an engine notice addresses. A side 0 or 1 window shows the picture or
// any of its input-movie key frames, so it matches on morph and side; a side -1 window (the
// morph's own key frames) matches on all three.

// With linkedMapping, side 0 of a linked morph stands for side 1 of the morph before it, since
// a linked morph starts from the previous morph's end picture. morphTypeOf answers a morph's
// type (1 = linked) or -1.
PictureRef MapLinkedPicture(const PictureRef& request, const std::function<int(int)>& morphTypeOf);

bool PictureWindowMatches(const PictureRef& window, const PictureRef& request);

// The indices of the windows a (morph, side, location) triple selects: morph < 0 every window;
// morph >= 0 with side < 0 and location < 0 every window of that morph; else the one matching
// window (without linked mapping), or none.
std::vector<size_t> SelectPictureWindows(const std::vector<PictureRef>& windows,
                                         const PictureRef& request);

// The first window matching the request (after linked mapping when asked); -1 when none.
int FindPictureWindow(const std::vector<PictureRef>& windows, const PictureRef& request,
                      bool linkedMapping, const std::function<int(int)>& morphTypeOf);

// Adds delta to the morph index of every window whose morph lies in first..last.
void RenumberPictureRefs(std::vector<PictureRef>& windows, int first, int last, int delta);
