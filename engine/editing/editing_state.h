#pragma once

#include <functional>
#include <set>
#include <vector>

#include "engine/editing/editing_state_hook.h"
#include "engine/editing/picture_ref.h"

class Morph;
class KeyFrame;

// The item under the mouse and the picture it was found in; morph, side and index -1 for none.
struct HoverItem {
    PictureRef picture;
    int index = -1;
};

// What the picture windows share while the user edits dots and lines. The active items and the
// selections are indices into the focus picture's morph (dots) and its link head (lines).
struct EditingState {
    PictureRef FocusPicture;
    HoverItem HoverDot;
    int ActiveDot = -1;
    std::set<int> DotSelection;
    HoverItem HoverLine;
    int ActiveLine = -1;
    std::set<int> LineSelection;
    int HighlightPhase = 0;  // 0..23
    int BlinkPhase = 0;      // 0..19
};

EditingState& Editing();

// Dots and lines (indices before the removal) removed from the link group of `morph`: they
// leave the active items, selections and hover items of that group, and the indices above them
// move down with their items.
void RemoveItemsFromEditingState(int morph, const std::set<int>& dots, const std::set<int>& lines);

// A morph was inserted (delta 1) or removed (delta -1) at `index`: the focus picture and the
// hover items follow their morphs; those of a removed morph are cleared with its selections.
void ShiftEditingStateMorphs(int index, int delta);

// --- view mapping ------------------------------------------------------------------------------

// A view coordinate v and a picture position p relate as v = p x scale + half + border.
struct ViewTransform {
    double scale = 1.0;
    double half = 0.5;
    int border = 0;
};

// The key frame is used only for side -1.
void GetPictureViewTransform(const Morph& morph, int side, const KeyFrame* keyFrame, double& scale,
                             double& half, int& border);
// Adds the placement bounds: those of the key frame's location for side -1, of the picture
// for sides 0 and 1 (input-movie key frames use their picture's).
void GetPictureViewTransformAndBounds(const Morph& morph, int side, const KeyFrame* keyFrame,
                                      double& scale, double& half, int& border, float& left,
                                      float& right, float& top, float& bottom);

ViewTransform PictureViewTransform(const Morph& morph, int side, const KeyFrame* keyFrame);
inline float ViewPoint(float p, const ViewTransform& t) {
    return static_cast<float>(p * t.scale + t.half + t.border);
}
// Truncated before the border is added.
int ViewPixel(float p, const ViewTransform& t);
// The picture position of a view coordinate, rounded to 0.001 (R of the dot moves).
float PictureFromView(float v, const ViewTransform& t);
// R: trunc(v x 1000 +- 0.5001) x 0.001 in float.
float RoundPicturePosition(double v);

// --- addressed pictures ------------------------------------------------------------------------

// A picture that passed the picture check: its morph, and its key frame when side is -1 or the
// location is not -1 (nullptr for a picture itself).
struct PictureTarget {
    PictureRef ref;
    Morph* morph = nullptr;
    KeyFrame* keyFrame = nullptr;
};

// The picture check: 4 without a layout, 2 for a bad morph, side or key-frame location, else 0.
int CheckPicture(int morph, int side, int location, PictureTarget& target);
// The number of dots the picture holds positions for.
int PictureDotCount(const PictureTarget& target);
// A dot's position in the picture: its key dot's in a key frame, else its side's.
void PictureDotPosition(const PictureTarget& target, int dot, float& x, float& y);
// Stores a dot's position in the picture.
void SetPictureDotPosition(const PictureTarget& target, int dot, float x, float y);

// Morph i lies in the link group of morph `of`.
bool InLinkGroup(int of, int i);
// Makes the picture the focus picture. On a move to another link group (or from none) the
// active items and selections of the old focus name nothing there and are emptied.
void EnterFocusPicture(const PictureRef& picture);

// The head's size of a dot, or the head's default when the dot's is -1.
int EffectiveDotSize(const Morph& head, int dot);
// The head's width of a line, or the head's default when the line's is -1.
int EffectiveLineSize(const Morph& head, int line);

// --- highlights --------------------------------------------------------------------------------

void AdvanceHighlightPhases();
void TickHighlight();
void TickFocusHighlight();

// The directional focus step over items at `positions` (picture coordinates) in picture
// `picture`; `active` is the kind's active index, `focus` its focus operation.
void StepFocus(const PictureRef& picture, const std::vector<std::pair<float, float>>& positions,
               int& active, int dx, int dy, const std::function<void(int)>& focus);
