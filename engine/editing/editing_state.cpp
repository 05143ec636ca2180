/*
 * Keeps one shared record of the focus picture, hover items, active items, selections and
 * highlight phases, and keeps its indices meaningful as morphs, dots and lines come and go. Morph
 * insertion and removal shift picture references, and item removal renumbers indices through the
 * removed sets. PruneEditingState drops whatever no longer resolves through CheckPicture.
 * EnterFocusPicture is the one place that empties item state on a move to another link group, and
 * the snapshot appliers and StepFocus both go through it. The same code maps picture positions to
 * view coordinates and back, and drives the periodic highlight redraws through DirtyRect.
 */
#include "engine/editing/editing_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/dirty_rect.h"
#include "engine/editing/mesh_change.h"
#include "engine/model/key_frame.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/pictures/picture_loader.h"

namespace {

// The single instance behind Editing(); every function here reads and writes it directly.
EditingState g_editing;

// Keeps the members of a set below a bound.
void PruneSet(std::set<int>& items, int count) {
    // Keeps members in [0, count): everything from max(count, 0) upward goes, then every negative
    // member; with count 3, {-1, 0, 2, 5} becomes {0, 2}.
    items.erase(items.lower_bound(count < 0 ? 0 : count), items.end());
    items.erase(items.begin(), items.lower_bound(0));
}

// Resets a hover item whose picture no longer passes CheckPicture, or whose index falls outside
// that picture's dots (key dots for a key frame) or its link head's lines; `dots` picks which
// count applies.
void PruneHover(HoverItem& hover, bool dots) {
    // An empty hover item is left as it is, with no layout lookup.
    if (hover.picture.morph == -1 && hover.index == -1) return;
    PictureTarget target;
    bool valid =
        CheckPicture(hover.picture.morph, hover.picture.side, hover.picture.location, target) == 0;
    if (valid) {
        const int count = dots ? PictureDotCount(target)
                               : static_cast<int>(target.morph->GetLinkHead().Lines.size());
        valid = hover.index >= 0 && hover.index < count;
    }
    if (!valid) hover = HoverItem{};
}

}  // namespace

EditingState& Editing() {
    return g_editing;
}

void ResetDotSelection() {
    g_editing.HoverDot = HoverItem{};
    g_editing.ActiveDot = -1;
    g_editing.DotSelection.clear();
    g_editing.HighlightPhase = 0;
    g_editing.BlinkPhase = 0;
}

void ResetLineSelection() {
    g_editing.HoverLine = HoverItem{};
    g_editing.ActiveLine = -1;
    g_editing.LineSelection.clear();
}

void ResetFocusPicture() {
    g_editing.FocusPicture = PictureRef{};
    SetReloadingAllPictures(false);
}

namespace {

// False when the picture belonged to the removed morph.
bool ShiftPictureMorph(PictureRef& picture, int index, int delta) {
    if (picture.IsNone()) return true;
    if (delta < 0 && picture.morph == index) return false;
    // Insertion at index moves the morphs at or above it up; removal moves only those above it
    // down, since the removed one has already returned false. Insert at 2: morph 2 becomes 3;
    // remove at 2: morph 3 becomes 2.
    if (picture.morph >= index + (delta < 0 ? 1 : 0)) picture.morph += delta;
    return true;
}

}  // namespace

void ShiftEditingStateMorphs(int index, int delta) {
    // A focus on the removed morph takes the whole item state with it, since those indices named
    // that morph's items.
    if (!ShiftPictureMorph(g_editing.FocusPicture, index, delta)) {
        g_editing.FocusPicture = PictureRef{};
        g_editing.ActiveDot = -1;
        g_editing.ActiveLine = -1;
        g_editing.DotSelection.clear();
        g_editing.LineSelection.clear();
    }
    if (!ShiftPictureMorph(g_editing.HoverDot.picture, index, delta))
        g_editing.HoverDot = HoverItem{};
    if (!ShiftPictureMorph(g_editing.HoverLine.picture, index, delta))
        g_editing.HoverLine = HoverItem{};
    // After the shift, the prune catches any index that no longer fits its picture.
    PruneEditingState();
}

void PruneEditingState() {
    PruneHover(g_editing.HoverDot, true);
    PruneHover(g_editing.HoverLine, false);
    if (g_editing.FocusPicture.IsNone()) {
        // Without a focus picture nothing says which morph the indices belong to; a later focus
        // on any picture empties them (EnterFocusPicture).
        return;
    }
    // The focus picture is resolved again; if it no longer passes the check, all active items and
    // selections go with it.
    PictureTarget target;
    if (CheckPicture(g_editing.FocusPicture.morph, g_editing.FocusPicture.side,
                     g_editing.FocusPicture.location, target) != 0) {
        g_editing.FocusPicture = PictureRef{};
        g_editing.ActiveDot = -1;
        g_editing.DotSelection.clear();
        g_editing.ActiveLine = -1;
        g_editing.LineSelection.clear();
        return;
    }
    // Dot bounds come from the morph's own dots and line bounds from its link head, even when the
    // focus picture is a key frame.
    const int dots = static_cast<int>(target.morph->Dots.size());
    const int lines = static_cast<int>(target.morph->GetLinkHead().Lines.size());
    // -1 stays as "none"; any other value outside [0, count) becomes -1.
    if (g_editing.ActiveDot < -1 || g_editing.ActiveDot >= dots) g_editing.ActiveDot = -1;
    if (g_editing.ActiveLine < -1 || g_editing.ActiveLine >= lines) g_editing.ActiveLine = -1;
    PruneSet(g_editing.DotSelection, dots);
    PruneSet(g_editing.LineSelection, lines);
}

namespace {

// -1 when the index was removed, else the index less the removed ones below it.
int RenumberIndex(int index, const std::set<int>& removed) {
    // Example with removed {1, 3}: index 4 becomes 4 - 2 = 2, index 2 becomes 1, and index 3 gives
    // -1, as does any negative index.
    if (index < 0 || removed.count(index) != 0) return -1;
    return index - static_cast<int>(std::distance(removed.begin(), removed.lower_bound(index)));
}

void RenumberSet(std::set<int>& items, const std::set<int>& removed) {
    std::set<int> renumbered;
    for (int item : items) {
        const int index = RenumberIndex(item, removed);
        // Renumbering keeps the ascending order, so each survivor is appended with an end hint.
        if (index >= 0) renumbered.insert(renumbered.end(), index);
    }
    items = std::move(renumbered);
}

void RenumberHover(HoverItem& hover, int morph, const std::set<int>& removed) {
    // Only hover items in the link group of `morph` are renumbered; one whose item was removed is
    // cleared whole, picture included.
    if (hover.index == -1 || !InLinkGroup(morph, hover.picture.morph)) return;
    hover.index = RenumberIndex(hover.index, removed);
    if (hover.index == -1) hover = HoverItem{};
}

}  // namespace

void RemoveItemsFromEditingState(int morph, const std::set<int>& dots, const std::set<int>& lines) {
    EditingState& s = g_editing;
    RenumberHover(s.HoverDot, morph, dots);
    RenumberHover(s.HoverLine, morph, lines);
    // Active items and selections are renumbered only when the focus picture lies in the affected
    // link group; elsewhere they name other items.
    if (s.FocusPicture.IsNone() || !InLinkGroup(morph, s.FocusPicture.morph)) return;
    s.ActiveDot = RenumberIndex(s.ActiveDot, dots);
    s.ActiveLine = RenumberIndex(s.ActiveLine, lines);
    RenumberSet(s.DotSelection, dots);
    RenumberSet(s.LineSelection, lines);
}

void ApplyDotSelectionSnapshot(int morph, int side, int location, int active,
                               const std::set<int>& selection) {
    // Indices kept from another link group would name other dots; they go with the move.
    EnterFocusPicture(PictureRef{morph, side, location});
    // With no edit-mode query installed the mode is 0, which matches neither dot mode, so only
    // EnterFocusPicture's emptying and the line clear apply.
    const int mode = Callbacks().QueryEditMode != nullptr ? QueryEditMode() : 0;
    // Both dot modes take the active dot, but only the selection mode replaces the selection. In
    // any other mode, dot state that EnterFocusPicture kept within the same group survives.
    if (mode == ToInt(EditMode::EditModeDots) || mode == ToInt(EditMode::EditModeSelectDots))
        g_editing.ActiveDot = active;
    if (mode == ToInt(EditMode::EditModeSelectDots)) g_editing.DotSelection = selection;
    // The line state is cleared in every mode, after the focus change.
    g_editing.ActiveLine = -1;
    g_editing.LineSelection.clear();
}

void ApplyLineSelectionSnapshot(int morph, int side, int location, int active,
                                const std::set<int>& selection) {
    EnterFocusPicture(PictureRef{morph, side, location});
    // Same mode handling as the dot version, with the line modes taking the snapshot and the dot
    // state cleared.
    const int mode = Callbacks().QueryEditMode != nullptr ? QueryEditMode() : 0;
    if (mode == ToInt(EditMode::EditModeLines) || mode == ToInt(EditMode::EditModeSelectLines))
        g_editing.ActiveLine = active;
    if (mode == ToInt(EditMode::EditModeSelectLines)) g_editing.LineSelection = selection;
    g_editing.ActiveDot = -1;
    g_editing.DotSelection.clear();
}

// --- view mapping ------------------------------------------------------------------------------

void GetPictureViewTransform(const Morph& morph, int side, const KeyFrame* keyFrame, double& scale,
                             double& half, int& border) {
    // Any side other than 0 and 1 uses the key frame's zoom, or a plain 1:1 mapping with no border
    // when no key frame is given.
    if (side != 0 && side != 1) {
        scale = keyFrame != nullptr ? keyFrame->Zoom * 0.01 : 1.0;
        border = keyFrame != nullptr ? keyFrame->ZoomedBorder : 0;
    } else {
        // Zoom is a percentage: 200 gives scale 2.0 and half 1.0, so picture position 0 lands on
        // view coordinate 1 plus the border.
        scale = morph.Pictures[side].Zoom * 0.01;
        border = morph.Pictures[side].ZoomedBorder;
    }
    half = scale / 2.0;
}

void GetPictureViewTransformAndBounds(const Morph& morph, int side, const KeyFrame* keyFrame,
                                      double& scale, double& half, int& border, float& left,
                                      float& right, float& top, float& bottom) {
    GetPictureViewTransform(morph, side, keyFrame, scale, half, border);
    int width = 0;
    int height = 0;
    int dotBorder = 0;
    // Sides other than 0 and 1 take the key frame location's bounds on the morph side. Sides 0 and
    // 1 ask for their picture's bounds with no location, even when an input-movie key frame is
    // passed.
    const bool keyFrameBounds = side != 0 && side != 1;
    const int location = keyFrameBounds && keyFrame != nullptr ? keyFrame->Location : NoLocation;
    morph.GetMeshBounds(keyFrameBounds ? MorphSide : side, location, width, height, dotBorder, left,
                        right, top, bottom);
    // A picture of unknown size has no frame to hold its dots: the bounds take in where they
    // are, so that no edit pulls them into the stand-in frame it is shown in.
    if (keyFrameBounds || !morph.HasUnknownFrame(side)) return;
    auto takeIn = [&](float x, float y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    // An input-movie key frame widens the bounds by its key dots; a plain picture widens them by
    // its side's dot positions.
    if (keyFrame != nullptr) {
        for (const KeyDot& keyDot : keyFrame->KeyDots) takeIn(keyDot.X, keyDot.Y);
    } else {
        for (const Dot& dot : morph.Dots) takeIn(dot.X[side], dot.Y[side]);
    }
}

ViewTransform PictureViewTransform(const Morph& morph, int side, const KeyFrame* keyFrame) {
    ViewTransform t;
    GetPictureViewTransform(morph, side, keyFrame, t.scale, t.half, t.border);
    return t;
}

int ViewPixel(float p, const ViewTransform& t) {
    // trunc rounds toward zero: at zoom 100, border 3, p -2 gives trunc(-1.5) = -1 and pixel 2,
    // while the view point is 1.5.
    const double v = std::trunc(p * t.scale + t.half);
    // Positions are clamped near the picture; a wild value must not overflow the conversion.
    if (!(v > -1.0e9 && v < 1.0e9)) return v > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(v) + t.border;
}

float RoundPicturePosition(double v) {
    // NaN and infinities become 0.
    if (!std::isfinite(v)) return 0.0f;
    // The bias rounds fractions from .4999 of a thousandth upward away from zero. For example,
    // 3.2504 gives 3250.9001, truncated to 3250, so 3.25; -0.4955 gives -496.0001, so -0.496.
    const double biased = v >= 0 ? v * 1000.0 + 0.5001 : v * 1000.0 - 0.5001;
    // From about 9e15 on, doubles no longer hold every integer, so the value passes through
    // unrounded.
    if (std::fabs(biased) >= 9.0e15) return static_cast<float>(v);
    return static_cast<float>(std::trunc(biased) * 0.001);
}

float PictureFromView(float v, const ViewTransform& t) {
    // Inverse of ViewPoint: at zoom 200 and border 10, v 17.5 gives (17.5 - 10 - 1) / 2 = 3.25.
    return RoundPicturePosition((v - t.border - t.half) * (1.0 / t.scale));
}

// --- addressed pictures ------------------------------------------------------------------------

int CheckPicture(int morph, int side, int location, PictureTarget& target) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* m = layout->MorphAt(morph);
    if (m == nullptr || side < -1 || side > 1) return BadIndex;
    KeyFrame* keyFrame = nullptr;
    // A key frame is needed for the morph side and for any explicit location; sides 0 and 1 with
    // NoLocation address the picture itself and leave keyFrame null.
    if (side == MorphSide || location != NoLocation) {
        keyFrame = m->FindKeyFrame(side, location);
        if (keyFrame == nullptr) return BadIndex;
    }
    // target is written only on success; on failure the caller's value is untouched.
    target = PictureTarget{PictureRef{morph, side, location}, m, keyFrame};
    return 0;
}

int PictureDotCount(const PictureTarget& target) {
    if (target.keyFrame != nullptr) return static_cast<int>(target.keyFrame->KeyDots.size());
    return static_cast<int>(target.morph->Dots.size());
}

void PictureDotPosition(const PictureTarget& target, int dot, float& x, float& y) {
    if (target.keyFrame != nullptr) {
        const KeyDot& keyDot = target.keyFrame->KeyDots[dot];
        x = keyDot.X;
        y = keyDot.Y;
        return;
    }
    const Dot& d = target.morph->Dots[dot];
    // Without a key frame the side is 0 or 1 and indexes the per-side coordinate arrays; callers
    // pass a dot below PictureDotCount.
    x = d.X[target.ref.side];
    y = d.Y[target.ref.side];
}

void SetPictureDotPosition(const PictureTarget& target, int dot, float x, float y) {
    if (target.keyFrame != nullptr) {
        target.keyFrame->KeyDots[dot].X = x;
        target.keyFrame->KeyDots[dot].Y = y;
        return;
    }
    target.morph->Dots[dot].X[target.ref.side] = x;
    target.morph->Dots[dot].Y[target.ref.side] = y;
}

bool InLinkGroup(int of, int i) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return false;
    const Morph* morph = layout->MorphAt(of);
    if (morph == nullptr) return false;
    int first = 0;
    int last = 0;
    // The group is a contiguous range of morph indices, first to last inclusive.
    morph->GetLinkGroup(first, last);
    return i >= first && i <= last;
}

void EnterFocusPicture(const PictureRef& picture) {
    const PictureRef old = g_editing.FocusPicture;
    // Item state is emptied when there was no focus, or when the new picture lies outside the old
    // focus's link group. A move between sides or key frames of the same group keeps it, and hover
    // items are never touched here.
    if (old.IsNone() || !InLinkGroup(old.morph, picture.morph)) {
        g_editing.ActiveDot = -1;
        g_editing.DotSelection.clear();
        g_editing.ActiveLine = -1;
        g_editing.LineSelection.clear();
    }
    g_editing.FocusPicture = picture;
}

int EffectiveDotSize(const Morph& head, int dot) {
    // An index outside the head's dots counts as -1 and so gets the default.
    const int size =
        dot >= 0 && dot < static_cast<int>(head.Dots.size()) ? head.Dots[dot].Size : -1;
    return size == -1 ? head.Options.DotSize : size;
}

int EffectiveLineSize(const Morph& head, int line) {
    const int size =
        line >= 0 && line < static_cast<int>(head.Lines.size()) ? head.Lines[line].Size : -1;
    return size == -1 ? head.Options.LineSize : size;
}

// --- highlights --------------------------------------------------------------------------------

void AdvanceHighlightPhases() {
    // HighlightPhase runs 0..23 and BlinkPhase 0..19, each wrapping to 0 after its last value.
    if (++g_editing.HighlightPhase > 23) g_editing.HighlightPhase = 0;
    if (++g_editing.BlinkPhase > 19) g_editing.BlinkPhase = 0;
}

void TickHighlight() {
    // The phases advance before any check, so they keep cycling even without a layout.
    AdvanceHighlightPhases();
    if (CurrentLayout() == nullptr) return;
    EditingState& s = g_editing;
    // There is nothing to draw when there is no focus and neither hover item names a morph, or
    // when no hover, active or selected index exists.
    if (s.FocusPicture.IsNone() && s.HoverDot.picture.morph == -1 &&
        s.HoverLine.picture.morph == -1)
        return;
    if (s.HoverDot.index == -1 && s.ActiveDot == -1 && s.DotSelection.empty() &&
        s.HoverLine.index == -1 && s.ActiveLine == -1 && s.LineSelection.empty())
        return;
    DirtyRect dirty;
    const bool focus = !s.FocusPicture.IsNone();
    // A hover item in the focus's link group joins the focus highlight set; one elsewhere is
    // redrawn in its own group below.
    const bool hoverDotInGroup = focus && s.HoverDot.index != -1 &&
                                 InLinkGroup(s.FocusPicture.morph, s.HoverDot.picture.morph);
    const bool hoverLineInGroup = focus && s.HoverLine.index != -1 &&
                                  InLinkGroup(s.FocusPicture.morph, s.HoverLine.picture.morph);
    if (focus) {
        std::set<int> dots = s.DotSelection;
        if (s.ActiveDot != -1) dots.insert(s.ActiveDot);
        if (hoverDotInGroup) dots.insert(s.HoverDot.index);
        std::set<int> lines = s.LineSelection;
        if (s.ActiveLine != -1) lines.insert(s.ActiveLine);
        if (hoverLineInGroup) lines.insert(s.HoverLine.index);
        // One union of selected, active and in-group hover indices is redrawn over the focus's
        // link group.
        dirty.AddHighlightsInLinkGroup(s.FocusPicture.morph, -1, dots, -1, lines);
    }
    if (s.HoverDot.index != -1 && !hoverDotInGroup)
        dirty.AddDotInLinkGroup(s.HoverDot.picture.morph, s.HoverDot.index);
    if (s.HoverLine.index != -1 && !hoverLineInGroup)
        dirty.AddLineInLinkGroup(s.HoverLine.picture.morph, s.HoverLine.index);
    dirty.Flush();
}

void TickFocusHighlight() {
    AdvanceHighlightPhases();
    if (CurrentLayout() == nullptr) return;
    EditingState& s = g_editing;
    // Only the focus's own items count here; hover items are not redrawn.
    if (s.FocusPicture.IsNone()) return;
    if (s.ActiveDot == -1 && s.DotSelection.empty() && s.ActiveLine == -1 &&
        s.LineSelection.empty())
        return;
    std::set<int> dots = s.DotSelection;
    if (s.ActiveDot != -1) dots.insert(s.ActiveDot);
    std::set<int> lines = s.LineSelection;
    if (s.ActiveLine != -1) lines.insert(s.ActiveLine);
    DirtyRect dirty;
    // A focus morph that is gone or has no owner takes the plain path below.
    const Morph* focus = CurrentLayout()->MorphAt(s.FocusPicture.morph);
    if (focus != nullptr && focus->Owner != nullptr &&
        focus->GetLinkHead().Options.TrianglesInPictures != 0) {
        // A dot's square would redraw the whole view while the triangles are shown; the
        // highlighted items are added whole instead, so only their area is redrawn.
        ForEachPictureInLinkGroup(*focus, [&](int i, int side, int location) {
            // The focus picture itself is left out on both paths.
            if (PictureRef{i, side, location} == s.FocusPicture) return;
            AddHighlightedItems(dirty, *focus->Owner->morphs[i], i, side, location);
        });
    } else {
        dirty.AddHighlightsInLinkGroupExcept(s.FocusPicture.morph, -1, dots, -1, lines,
                                             s.FocusPicture.side, s.FocusPicture.location);
    }
    dirty.Flush();
}

namespace {

// One single step; returns the found index or -1.
int SingleFocusStep(const std::vector<std::pair<float, float>>& positions, int active, int dx,
                    int dy) {
    // Without a valid active item, the reference point is the origin (0, 0).
    float rx = 0.0f;
    float ry = 0.0f;
    if (active >= 0 && active < static_cast<int>(positions.size())) {
        rx = positions[active].first;
        ry = positions[active].second;
    }
    const int count = static_cast<int>(positions.size());
    // Right and down are forward and visit candidates in ascending index order; left and up visit
    // them in descending order, which decides ties.
    const bool forward = dx == 1 || (dx == 0 && dy == 1);
    const bool horizontal = dx != 0;
    float best = 1e30f;
    int found = -1;
    for (int n = 0; n < count; ++n) {
        const int c = forward ? n : count - 1 - n;
        if (c == active) continue;
        const float cx = positions[c].first;
        const float cy = positions[c].second;
        float d = 0.0f;
        if (dx == 1)
            d = cx - rx;
        else if (dx == -1)
            d = rx - cx;
        else if (dy == 1)
            d = cy - ry;
        else
            d = ry - cy;
        // The strict < keeps the first candidate visited among equal distances, so forward steps
        // prefer the lower index and backward steps the higher.
        if (!(d >= 0.0f && d < best)) continue;
        const float lateral = horizontal ? std::fabs(cy - ry) : std::fabs(cx - rx);
        // The lateral offset may not exceed the forward distance, a 45-degree cone. Stepping right
        // from (10, 10), (20, 20) is in with d 10 and lateral 10, while (20, 21) is out.
        if (!(lateral <= d)) continue;
        // Once the lateral test passes, a zero d can only mean an item exactly on the reference
        // point; any other item is a candidate at distance d.
        if (d > 0.0f) {
            best = d;
            found = c;
            continue;
        }
        // Items stacked on the reference point are stepped through in index order.
        if ((forward && c > active) || (!forward && c < active)) return c;
    }
    return found;
}

}  // namespace

void StepFocus(const PictureRef& picture, const std::vector<std::pair<float, float>>& positions,
               int& active, int dx, int dy, const std::function<void(int)>& focus) {
    // A count of 2 or more on either axis repeats single steps, with dx tested before dy. So dx 3
    // with dy 5 gives three right steps, while dx 1 with dy 5 gives five down steps.
    long long runs = 1;
    int sx = dx;
    int sy = dy;
    if (dx >= 2)
        runs = dx, sx = 1, sy = 0;
    else if (dx <= -2)
        runs = -static_cast<long long>(dx), sx = -1, sy = 0;
    else if (dy >= 2)
        runs = dy, sx = 0, sy = 1;
    else if (dy <= -2)
        runs = -static_cast<long long>(dy), sx = 0, sy = -1;
    // Every step that finds an item moves forward in (position, index) order, so no more steps
    // than items can change anything; a huge repeat count must not spin.
    runs = std::min<long long>(runs, static_cast<long long>(positions.size()) + 1);
    for (long long run = 0; run < runs; ++run) {
        // Outside the focus picture, or with no active item, each run enters the picture and
        // restarts from the origin.
        if (g_editing.FocusPicture != picture || active == -1) {
            EnterFocusPicture(picture);
            active = -1;
        }
        int stepX = 0;
        int stepY = 0;
        // With both 0 there is no direction and the call ends; with both ±1 the horizontal one
        // wins.
        if (sx == 1 || sx == -1)
            stepX = sx;
        else if (sy == 1 || sy == -1)
            stepY = sy;
        else
            return;
        const int found = SingleFocusStep(positions, active, stepX, stepY);
        if (found == -1) return;
        // The next run reads `active` again, so repeated steps advance only as far as `focus`
        // updates it; a step that finds nothing has already ended the loop.
        focus(found);
    }
}
