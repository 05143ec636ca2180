/*
 * Implements dot operations: queries, hit tests, hover, focus and selection, attribute changes,
 * moves, key-frame interpolation, additions and deletions. Hover, focus picture, active dot and
 * selection live in the shared state returned by Editing(), and the selection belongs to the focus
 * picture. A typical change first validates with CheckPicture or CheckPictureDot, then opens an
 * undo group and pushes commands, then changes the morph or key frame. After that it rebuilds
 * meshes and collects redraw areas in a local DirtyRect, which is flushed explicitly or by its
 * destructor. Attributes are read from and written to the link head's dots, while positions are
 * per picture. Functions return 0 on success or an error code.
 */
#include "engine/editing/dot_editing.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/dirty_rect.h"
#include "engine/editing/editing_state.h"
#include "engine/editing/mesh_change.h"
#include "engine/model/dot_caps.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

// The cycle that the next and previous colour commands walk through, as packed 0xRRGGBB values.
const int ItemColorCycle[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Steps with wrap-around, so step 1 from entry 7 gives (7+1+8)%8 = entry 0. A colour outside the
// cycle, including -1, lands on entry 1 when stepping forward and on entry 7 when stepping back.
int StepItemColor(int color, int step) {
    for (int i = 0; i < 8; ++i)
        if (ItemColorCycle[i] == color) return ItemColorCycle[(i + step + 8) % 8];
    return step > 0 ? 0xFF0000 : 0xFFFFFF;
}

// -1 on any channel makes the whole colour -1, which GetDotColor reports back as -1 on every
// channel. Each channel is masked to 8 bits, so r=300 is stored as 44.
int PackItemColor(int r, int g, int b) {
    if (r == -1 || g == -1 || b == -1) return -1;
    return ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}

namespace {

// The picture check with a dot index of the addressed picture.
int CheckPictureDot(int morph, int side, int location, int dot, PictureTarget& target) {
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    // The dot must be below both the picture's dot count and the morph's own Dots size.
    if (dot < 0 || dot >= PictureDotCount(target) ||
        dot >= static_cast<int>(target.morph->Dots.size()))
        return BadIndex;
    return 0;
}

// Every index names a dot of the picture.
bool ValidDots(const PictureTarget& target, int count, const int* dots) {
    // A null array is accepted only when count is 0 or less.
    if (count > 0 && dots == nullptr) return false;
    const int limit =
        std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size()));
    for (int i = 0; i < count; ++i)
        if (dots[i] < 0 || dots[i] >= limit) return false;
    return true;
}

// Fills both the view transform and the picture-coordinate bounds that dots are kept inside.
void GetBoundedTransform(const PictureTarget& target, ViewTransform& t, float& left, float& right,
                         float& top, float& bottom) {
    GetPictureViewTransformAndBounds(*target.morph, target.ref.side, target.keyFrame, t.scale,
                                     t.half, t.border, left, right, top, bottom);
}

// The dot's square in view pixels: centre and half-size.
int DotHalfSize(const Morph& head, int dot) {
    // An effective size of 5 gives a half-size of 2, and a size of 1 gives 0.
    return (EffectiveDotSize(head, dot) - 1) / 2;
}

// The far ends of the head's lines that touch the dot.
void AddLineNeighbours(DirtyRect& dirty, const PictureTarget& target, int dot) {
    // Lines are taken from the link head. The far end of each line through the moved dot is added,
    // so the area where that line is drawn is refreshed too.
    const Morph& head = target.morph->GetLinkHead();
    for (const Line& line : head.Lines) {
        if (line.Dot1 == dot)
            dirty.AddDot(target.ref.morph, target.ref.side, target.ref.location, line.Dot2, &head);
        else if (line.Dot2 == dot)
            dirty.AddDot(target.ref.morph, target.ref.side, target.ref.location, line.Dot1, &head);
    }
}

void RefreshGroupAfterStructureChange(Morph& morph, bool pictureWindows) {
    // When pictureWindows is set, every morph of the link group gets a full picture-view refresh.
    // The preview is always refreshed, and the timeline only when it shows frames.
    if (pictureWindows) {
        int first = 0;
        int last = 0;
        morph.GetLinkGroup(first, last);
        for (int i = first; i <= last; ++i)
            NotifyRefreshViews(ViewRefreshKind::PictureViews, i, -1, -1);
    }
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    if (TimelineShowsFrames()) NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
}

// Changes the focus picture the way the selection operations do: the old selection is redrawn
// and emptied when the picture is not the focus picture.
void FocusForDotSelection(const PictureRef& picture, DirtyRect& dirty) {
    EditingState& s = Editing();
    // Staying on the same picture keeps the existing selection.
    if (s.FocusPicture == picture) return;
    // The old selection is redrawn in the old focus morph's group before the focus moves and the
    // selection empties.
    if (!s.FocusPicture.IsNone()) dirty.AddDotsInLinkGroup(s.FocusPicture.morph, s.DotSelection);
    EnterFocusPicture(picture);
    s.DotSelection.clear();
}

bool DotMeetsRect(const PictureTarget& target, const ViewTransform& t, int dot, float x, float y,
                  float width, float height) {
    float px = 0.0f;
    float py = 0.0f;
    PictureDotPosition(target, dot, px, py);
    const float vx = ViewPoint(px, t);
    const float vy = ViewPoint(py, t);
    const float r = static_cast<float>(DotHalfSize(target.morph->GetLinkHead(), dot));
    // The rectangle covers the inclusive pixels x..x+width-1. For example, a dot at vx=10 with r=2
    // covers 8..12, so it meets a rectangle with x=12 and width=5.
    return vx + r >= x && vx - r <= x + width - 1 && vy + r >= y && vy - r <= y + height - 1;
}

enum class RectMode { Select, Add, Deselect, Toggle };

int DotsInRect(int morph, int side, int location, float x, float y, float width, float height,
               RectMode mode) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    EditingState& s = Editing();
    DirtyRect dirty;
    if (mode == RectMode::Select) {
        // ClearDotSelection runs before the focus moves because it redraws using the current focus
        // picture.
        ClearDotSelection();
        EnterFocusPicture(target.ref);
    } else if (s.FocusPicture != target.ref) {
        // Add, Deselect and Toggle keep the selection only when the rectangle lies in the focus
        // picture.
        if (!s.FocusPicture.IsNone()) ClearDotSelection();
        EnterFocusPicture(target.ref);
        s.DotSelection.clear();
    }
    const ViewTransform t = PictureViewTransform(*target.morph, side, target.keyFrame);
    // Dots past either count are never tested.
    const int count =
        std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size()));
    std::set<int> changed;
    for (int dot = 0; dot < count; ++dot) {
        if (!DotMeetsRect(target, t, dot, x, y, width, height)) continue;
        const bool selected = s.DotSelection.count(dot) != 0;
        switch (mode) {
            case RectMode::Select:
            case RectMode::Add:
                if (selected) continue;
                s.DotSelection.insert(dot);
                break;
            case RectMode::Deselect:
                if (!selected) continue;
                s.DotSelection.erase(dot);
                break;
            case RectMode::Toggle:
                if (selected)
                    s.DotSelection.erase(dot);
                else
                    s.DotSelection.insert(dot);
                break;
        }
        // Only dots whose selection state actually changed are redrawn.
        changed.insert(dot);
    }
    dirty.AddDotsInLinkGroup(morph, changed);
    dirty.Flush();
    return 0;
}

enum class SelectMode { Select, Deselect, Toggle };

int ChangeDotSelection(int morph, int side, int location, int dot, SelectMode mode) {
    PictureTarget target;
    const int result = CheckPictureDot(morph, side, location, dot, target);
    if (result != 0) return result;
    DirtyRect dirty;
    FocusForDotSelection(target.ref, dirty);
    std::set<int>& selection = Editing().DotSelection;
    // Deselect always erases. Toggle erases when the dot is selected and inserts otherwise.
    if (mode == SelectMode::Select)
        selection.insert(dot);
    else if (mode == SelectMode::Deselect || selection.count(dot) != 0)
        selection.erase(dot);
    else
        selection.insert(dot);
    dirty.AddDotInLinkGroup(morph, dot);
    dirty.Flush();
    return 0;
}

int CheckDotAttribute(int morph, int dot, Morph*& head) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* m = layout->MorphAt(morph);
    // Attributes live on the link head, so the dot must exist in both the morph and its head.
    if (m == nullptr || dot < 0 || dot >= static_cast<int>(m->Dots.size())) return BadIndex;
    head = &m->GetLinkHead();
    if (dot >= static_cast<int>(head->Dots.size())) return BadIndex;
    return 0;
}

// Any option id other than colour, opacity or style maps to the size field.
int& DotOption(Dot& dot, int option) {
    switch (option) {
        case ToInt(DotOptionId::DotOptionColor):
            return dot.Color;
        case ToInt(DotOptionId::DotOptionOpacity):
            return dot.Opacity;
        case ToInt(DotOptionId::DotOptionStyle):
            return dot.Style;
        default:
            return dot.Size;
    }
}

template <typename NewValue>
int SetDotOption(int morph, int dot, int option, NewValue newValue) {
    Morph* head = nullptr;
    const int result = CheckDotAttribute(morph, dot, head);
    if (result != 0) return result;
    // newValue receives the stored value and returns the new one. The effective size is captured
    // before the store so a shrink can be handled below.
    int& stored = DotOption(head->Dots[dot], option);
    const int oldValue = stored;
    const int value = newValue(oldValue);
    const int oldSize = EffectiveDotSize(*head, dot);
    BeginUndoGroup(UndoDotsOption);
    // The undo command records the head's index, not the morph the caller named.
    PushUndo(MakeUndo<DotOptionCommand>(head->GetIndex(), dot, option, oldValue, value));
    stored = value;
    DirtyRect dirty;
    if (option == ToInt(DotOptionId::DotOptionSize)) {
        // The old square may be larger than the new one; an automatic size counts as the
        // default it stood for.
        const int d = (oldSize - EffectiveDotSize(*head, dot)) / 2;
        // d is half the shrink. For example, an old effective size of 9 and a new one of 5 give
        // d=2, and the 13-pixel square is inflated to 17, which matches the old square plus
        // margins. The check makes sure the pending rectangle belongs to this picture before
        // inflating.
        ForEachPictureInLinkGroup(*head, [&](int i, int s, int l) {
            dirty.AddDot(i, s, l, dot, head);
            if (d > 0 && dirty.morph == i && dirty.side == s && dirty.location == l)
                dirty.Inflate(d);
        });
    } else {
        dirty.AddDotInLinkGroup(morph, dot);
    }
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    dirty.Flush();
    return 0;
}

// Clears the hover dot before positions or indices change.
void DropDotHover() {
    // The hover is cleared only when one is set, which avoids a redraw when nothing is hovered.
    if (Editing().HoverDot.index != -1) SetDotHover(-1, -1, -1, -1);
}

// Duplicate indices collapse, and the result is ascending.
std::set<int> DotSet(int count, const int* dots) {
    std::set<int> set;
    for (int i = 0; i < count; ++i) set.insert(dots[i]);
    return set;
}

// Removes one dot index from every morph of the link group and from every key frame.
void RemoveDotFromGroup(Morph& morph, int dot) {
    int first = 0;
    int last = 0;
    morph.GetLinkGroup(first, last);
    // Arrays too short to hold the index are left untouched.
    auto remove = [dot](Morph& member) {
        if (dot < static_cast<int>(member.Dots.size()))
            member.Dots.erase(member.Dots.begin() + dot);
        for (int side : {MorphSide, 0, 1})
            for (auto& entry : member.KeyFramesOf(side)) {
                std::vector<KeyDot>& keyDots = entry.second.KeyDots;
                if (dot < static_cast<int>(keyDots.size())) keyDots.erase(keyDots.begin() + dot);
            }
    };
    // A morph with no link group or no owner loses the dot only in itself.
    if (first < 0 || morph.Owner == nullptr) {
        remove(morph);
        return;
    }
    for (int i = first; i <= last; ++i) remove(*morph.Owner->morphs[i]);
}

}  // namespace

// --- queries -----------------------------------------------------------------------------------

int GetDotCount(int morph) {
    Layout* layout = CurrentLayout();
    const Morph* m = layout != nullptr ? layout->MorphAt(morph) : nullptr;
    // Returns -1 when there is no layout or no such morph.
    return m != nullptr ? static_cast<int>(m->Dots.size()) : -1;
}

void GetDotHover(int* morph, int* side, int* location, int* dot) {
    const HoverItem& hover = Editing().HoverDot;
    if (morph != nullptr) *morph = hover.picture.morph;
    if (side != nullptr) *side = hover.picture.side;
    if (location != nullptr) *location = hover.picture.location;
    if (dot != nullptr) *dot = hover.index;
}

void GetDotFocus(int* morph, int* side, int* location, int* dot) {
    const EditingState& s = Editing();
    if (morph != nullptr) *morph = s.FocusPicture.morph;
    if (side != nullptr) *side = s.FocusPicture.side;
    if (location != nullptr) *location = s.FocusPicture.location;
    if (dot != nullptr) *dot = s.ActiveDot;
}

int GetDotSelectionCount(int* morph, int* side, int* location) {
    const EditingState& s = Editing();
    if (morph != nullptr) *morph = s.FocusPicture.morph;
    if (side != nullptr) *side = s.FocusPicture.side;
    if (location != nullptr) *location = s.FocusPicture.location;
    return static_cast<int>(s.DotSelection.size());
}

int GetSelectedDots(int* dots) {
    const EditingState& s = Editing();
    if (s.FocusPicture.IsNone() || s.DotSelection.empty()) return BadIndex;
    // The caller's array must hold at least GetDotSelectionCount entries, and the dots come out
    // ascending. A null array only reports success.
    if (dots != nullptr) std::copy(s.DotSelection.begin(), s.DotSelection.end(), dots);
    return 0;
}

int IsDotSelected(int morph, int side, int location, int dot) {
    const EditingState& s = Editing();
    // A dot counts as selected only in the focus picture.
    return s.FocusPicture == PictureRef{morph, side, location} && s.DotSelection.count(dot) != 0
               ? 1
               : 0;
}

int AreAllDotsSelected(int morph, int side, int location) {
    PictureTarget target;
    if (CheckPicture(morph, side, location, target) != 0) return -1;
    const EditingState& s = Editing();
    // Returns -1 both when the picture check fails and when the selection size equals the morph's
    // dot count. Otherwise it returns 0.
    if (s.FocusPicture == target.ref && s.DotSelection.size() == target.morph->Dots.size())
        return -1;
    return 0;
}

int GetDotColor(int morph, int dot, int* r, int* g, int* b) {
    Morph* head = nullptr;
    const int result = CheckDotAttribute(morph, dot, head);
    if (result != 0) return result;
    const int color = head->Dots[dot].Color;
    // A colour of -1 is reported as -1 on all three channels.
    if (r != nullptr) *r = color == -1 ? -1 : (color >> 16) & 255;
    if (g != nullptr) *g = color == -1 ? -1 : (color >> 8) & 255;
    if (b != nullptr) *b = color == -1 ? -1 : color & 255;
    return 0;
}

static int GetDotOption(int morph, int dot, int option, int* value) {
    Morph* head = nullptr;
    const int result = CheckDotAttribute(morph, dot, head);
    if (result != 0) return result;
    if (value != nullptr) *value = DotOption(head->Dots[dot], option);
    return 0;
}

int GetDotOpacity(int morph, int dot, int* opacity) {
    return GetDotOption(morph, dot, ToInt(DotOptionId::DotOptionOpacity), opacity);
}
int GetDotStyle(int morph, int dot, int* style) {
    return GetDotOption(morph, dot, ToInt(DotOptionId::DotOptionStyle), style);
}
int GetDotSize(int morph, int dot, int* size) {
    return GetDotOption(morph, dot, ToInt(DotOptionId::DotOptionSize), size);
}

int GetDotViewPosition(int morph, int side, int location, int dot, float* x, float* y) {
    PictureTarget target;
    const int result = CheckPictureDot(morph, side, location, dot, target);
    if (result != 0) return result;
    float px = 0.0f;
    float py = 0.0f;
    PictureDotPosition(target, dot, px, py);
    const ViewTransform t = PictureViewTransform(*target.morph, side, target.keyFrame);
    // Uses ViewPoint, so the position may be fractional, unlike the pixel-rounded squares in
    // HitTestDot.
    if (x != nullptr) *x = ViewPoint(px, t);
    if (y != nullptr) *y = ViewPoint(py, t);
    return 0;
}

// --- hit tests ---------------------------------------------------------------------------------

int HitTestDot(int morph, int side, int location, float x, float y) {
    PictureTarget target;
    if (CheckPicture(morph, side, location, target) != 0) return -1;
    const ViewTransform t = PictureViewTransform(*target.morph, side, target.keyFrame);
    const Morph& head = target.morph->GetLinkHead();
    const int count = PictureDotCount(target);
    // Dots are tested in index order and the first hit is returned, so the lower index wins where
    // squares overlap.
    for (int dot = 0; dot < count; ++dot) {
        float px = 0.0f;
        float py = 0.0f;
        PictureDotPosition(target, dot, px, py);
        const float vx = static_cast<float>(ViewPixel(px, t));
        const float vy = static_cast<float>(ViewPixel(py, t));
        const float r = static_cast<float>(DotHalfSize(head, dot));
        // The square's edges are inclusive, so a point exactly r pixels from the rounded centre
        // still hits.
        if (vx - r <= x && x <= vx + r && vy - r <= y && y <= vy + r) return dot;
    }
    return -1;
}

int FindNearestDot(int morph, int side, int location, float x, float y) {
    PictureTarget target;
    if (CheckPicture(morph, side, location, target) != 0) return -1;
    const ViewTransform t = PictureViewTransform(*target.morph, side, target.keyFrame);
    const int count = PictureDotCount(target);
    // Squared distances are compared. The strict < keeps the lowest index on ties, and a picture
    // with no dots returns -1.
    float best = 1e30f;
    int found = -1;
    for (int dot = 0; dot < count; ++dot) {
        float px = 0.0f;
        float py = 0.0f;
        PictureDotPosition(target, dot, px, py);
        const float dx = ViewPoint(px, t) - x;
        const float dy = ViewPoint(py, t) - y;
        const float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            found = dot;
        }
    }
    return found;
}

// --- hover, focus and selection ----------------------------------------------------------------

int SetDotHover(int morph, int side, int location, int dot) {
    EditingState& s = Editing();
    // The previous hover is captured so both the old and the new dot are redrawn.
    const HoverItem previous = s.HoverDot;
    DirtyRect dirty;
    // A negative dot clears the hover without any validation.
    if (dot < 0) {
        s.HoverDot = HoverItem{};
    } else {
        PictureTarget target;
        const int result = CheckPictureDot(morph, side, location, dot, target);
        // An invalid dot returns before any state changes, so the old hover stays.
        if (result != 0) return result;
        AdvanceHighlightPhases();
        s.HoverDot = HoverItem{target.ref, dot};
        dirty.AddDotInLinkGroup(morph, dot);
    }
    if (previous.index != -1) dirty.AddDotInLinkGroup(previous.picture.morph, previous.index);
    dirty.Flush();
    return 0;
}

int SetDotFocus(int morph, int side, int location, int dot) {
    CloseUndoGroup();
    EditingState& s = Editing();
    const PictureRef oldFocus = s.FocusPicture;
    const int oldActive = s.ActiveDot;
    DirtyRect dirty;
    // A negative dot clears only the active dot and keeps the focus picture. The destructor
    // flushes the redraw on return.
    if (dot < 0) {
        s.ActiveDot = -1;
        if (oldActive != -1 && !oldFocus.IsNone())
            dirty.AddDotInLinkGroup(oldFocus.morph, oldActive);
        return 0;
    }
    PictureTarget target;
    const int result = CheckPictureDot(morph, side, location, dot, target);
    if (result != 0) return result;
    // The state changes only after validation succeeds.
    EnterFocusPicture(target.ref);
    s.ActiveDot = dot;
    dirty.AddDotInLinkGroup(morph, dot);
    if (oldActive != -1 && !oldFocus.IsNone()) dirty.AddDotInLinkGroup(oldFocus.morph, oldActive);
    dirty.Flush();
    // Any hover is dropped once focus lands.
    SetDotHover(morph, side, location, -1);
    return 0;
}

int MoveDotFocus(int morph, int side, int location, int dx, int dy) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    // Positions are gathered for every dot valid in this picture. StepFocus chooses the next dot
    // from them, and the callback moves focus through SetDotFocus.
    std::vector<std::pair<float, float>> positions(
        std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size())));
    for (size_t i = 0; i < positions.size(); ++i)
        PictureDotPosition(target, static_cast<int>(i), positions[i].first, positions[i].second);
    StepFocus(target.ref, positions, Editing().ActiveDot, dx, dy,
              [&](int found) { SetDotFocus(morph, side, location, found); });
    return 0;
}

int SelectDot(int morph, int side, int location, int dot) {
    return ChangeDotSelection(morph, side, location, dot, SelectMode::Select);
}
int DeselectDot(int morph, int side, int location, int dot) {
    return ChangeDotSelection(morph, side, location, dot, SelectMode::Deselect);
}
int ToggleDotSelection(int morph, int side, int location, int dot) {
    return ChangeDotSelection(morph, side, location, dot, SelectMode::Toggle);
}

void ClearDotSelection() {
    EditingState& s = Editing();
    // The selection is moved out and then cleared, because a moved-from set is left in an
    // unspecified state. The redraw is flushed by the DirtyRect destructor.
    const std::set<int> former = std::move(s.DotSelection);
    s.DotSelection.clear();
    if (s.FocusPicture.IsNone() || CurrentLayout() == nullptr) return;
    DirtyRect dirty;
    dirty.AddDotsInLinkGroup(s.FocusPicture.morph, former);
}

int SelectDotsInRect(int morph, int side, int location, float x, float y, float width,
                     float height) {
    return DotsInRect(morph, side, location, x, y, width, height, RectMode::Select);
}
int AddDotsInRect(int morph, int side, int location, float x, float y, float width, float height) {
    return DotsInRect(morph, side, location, x, y, width, height, RectMode::Add);
}
int DeselectDotsInRect(int morph, int side, int location, float x, float y, float width,
                       float height) {
    return DotsInRect(morph, side, location, x, y, width, height, RectMode::Deselect);
}
int ToggleDotsInRect(int morph, int side, int location, float x, float y, float width,
                     float height) {
    return DotsInRect(morph, side, location, x, y, width, height, RectMode::Toggle);
}

int SelectAllDots(int morph, int side, int location) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    EditingState& s = Editing();
    if (s.FocusPicture != target.ref) {
        if (!s.FocusPicture.IsNone()) ClearDotSelection();
        EnterFocusPicture(target.ref);
    }
    s.DotSelection.clear();
    // Every index of the morph's Dots is selected, not just the dots this picture counts. The end
    // hint keeps ascending insertion cheap.
    const int count = static_cast<int>(target.morph->Dots.size());
    for (int dot = 0; dot < count; ++dot) s.DotSelection.insert(s.DotSelection.end(), dot);
    DirtyRect dirty;
    dirty.AddDotsInLinkGroup(morph, s.DotSelection);
    return 0;
}

// --- attributes --------------------------------------------------------------------------------

int SetDotColor(int morph, int dot, int r, int g, int b) {
    const int color = PackItemColor(r, g, b);
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionColor),
                        [color](int) { return color; });
}
int NextDotColor(int morph, int dot) {
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionColor),
                        [](int old) { return StepItemColor(old, 1); });
}
int PrevDotColor(int morph, int dot) {
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionColor),
                        [](int old) { return StepItemColor(old, -1); });
}
int SetDotOpacity(int morph, int dot, int opacity) {
    // Values outside -1..255 become -1, so 300 is stored as -1.
    const int value = opacity >= -1 && opacity <= 255 ? opacity : -1;
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionOpacity),
                        [value](int) { return value; });
}
int SetDotStyle(int morph, int dot, int style) {
    // Values outside -1..10 become -1.
    const int value = style >= -1 && style <= 10 ? style : -1;
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionStyle),
                        [value](int) { return value; });
}
int NextDotStyle(int morph, int dot) {
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionStyle),
                        [](int old) { return old >= 10 ? 0 : old + 1; });
}
int PrevDotStyle(int morph, int dot) {
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionStyle),
                        [](int old) { return old <= 0 ? 10 : old - 1; });
}
int SetDotSize(int morph, int dot, int size) {
    // Only -1 or the odd sizes 1 to 9 are kept, so 4 becomes -1.
    const int value = size == -1 || (size >= 1 && size <= 9 && size % 2 == 1) ? size : -1;
    return SetDotOption(morph, dot, ToInt(DotOptionId::DotOptionSize),
                        [value](int) { return value; });
}

// --- positions ---------------------------------------------------------------------------------

int SetDotPositions(int morph, int side, int location, int count, const int* dots, const float* xs,
                    const float* ys, bool redraw) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    // Validation comes before any change, so a bad index leaves every dot where it was.
    if (!ValidDots(target, count, dots) || (count > 0 && (xs == nullptr || ys == nullptr)))
        return BadIndex;
    // A count of zero or less succeeds without doing anything.
    if (count <= 0) return 0;
    ViewTransform t;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    GetBoundedTransform(target, t, left, right, top, bottom);
    const double inv = 1.0 / t.scale;
    const float minXs = *std::min_element(xs, xs + count);
    const float maxXs = *std::max_element(xs, xs + count);
    const float minYs = *std::min_element(ys, ys + count);
    const float maxYs = *std::max_element(ys, ys + count);
    // The extremes are converted from view to picture coordinates to find how far the group must
    // be shifted to fit the bounds.
    const float minX = RoundPicturePosition((minXs - t.border - t.half) * inv);
    const float maxX = RoundPicturePosition((maxXs - t.border - t.half) * inv);
    const float minY = RoundPicturePosition((minYs - t.border - t.half) * inv);
    const float maxY = RoundPicturePosition((maxYs - t.border - t.half) * inv);
    float shiftX = 0.0f;
    float shiftY = 0.0f;
    // The whole set shifts together, so the dots keep their relative layout. For example, with
    // left=0 and minX=-3, shiftX=3. A set wider than the bounds gets both corrections added
    // together.
    if (minX < left) shiftX = left - minX;
    if (maxX > right) shiftX = shiftX + (right - maxX);
    if (minY < top) shiftY = top - minY;
    if (maxY > bottom) shiftY = shiftY + (bottom - maxY);
    DirtyRect dirty;
    // Built before any dot moves, and added to the redraw only after BuildMesh.
    const MeshChange meshChange(*target.morph, morph, side, location);
    for (int i = 0; i < count; ++i) {
        const int d = dots[i];
        // The old square is added before the move and the new one after it, so both are repainted.
        if (redraw) dirty.AddDot(morph, side, location, d);
        float oldX = 0.0f;
        float oldY = 0.0f;
        PictureDotPosition(target, d, oldX, oldY);
        const float newX = RoundPicturePosition((xs[i] - t.border - t.half) * inv + shiftX);
        const float newY = RoundPicturePosition((ys[i] - t.border - t.half) * inv + shiftY);
        // One command is pushed per dot into whatever undo group is open, because this function
        // opens none itself.
        PushUndo(MakeUndo<MoveDotCommand>(morph, side, location, d, oldX, oldY, newX, newY));
        SetPictureDotPosition(target, d, newX, newY);
        if (redraw) {
            dirty.AddDot(morph, side, location, d);
            AddLineNeighbours(dirty, target, d);
        }
    }
    // Without redraw, the mesh is not rebuilt and only the empty request is flushed.
    if (redraw) {
        target.morph->BuildMesh(side, location);
        meshChange.AddTo(dirty);
    }
    dirty.Flush();
    return 0;
}

int MoveDot(int morph, int side, int location, int dot, float x, float y) {
    PictureTarget target;
    const int result = CheckPictureDot(morph, side, location, dot, target);
    if (result != 0) return result;
    // The undo group is opened after validation, so a bad call opens none.
    BeginUndoGroup(UndoDotsMove);
    DropDotHover();
    DirtyRect dirty;
    dirty.AddDot(morph, side, location, dot);
    ViewTransform t;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    GetBoundedTransform(target, t, left, right, top, bottom);
    // A single dot is clamped to the bounds instead of shifted.
    const float newX = std::clamp(PictureFromView(x, t), left, right);
    const float newY = std::clamp(PictureFromView(y, t), top, bottom);
    float oldX = 0.0f;
    float oldY = 0.0f;
    PictureDotPosition(target, dot, oldX, oldY);
    PushUndo(MakeUndo<MoveDotCommand>(morph, side, location, dot, oldX, oldY, newX, newY));
    // The mesh change is captured after the undo command but before the position changes.
    const MeshChange meshChange(*target.morph, morph, side, location);
    SetPictureDotPosition(target, dot, newX, newY);
    target.morph->BuildMesh(side, location);
    meshChange.AddTo(dirty);
    // Records the dot in both of its dot-index slots, with empty selections.
    PushUndo(MakeUndo<DotSelectionCommand>(morph, side, location, dot, dot, std::set<int>{},
                                           std::set<int>{}));
    dirty.AddDot(morph, side, location, dot);
    AddLineNeighbours(dirty, target, dot);
    dirty.Flush();
    return 0;
}

int MoveDots(int morph, int side, int location, int count, const int* dots, const float* xs,
             const float* ys) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    // This repeats SetDotPositions' checks so that no undo group is opened or hover dropped for a
    // bad call.
    if (!ValidDots(target, count, dots) || (count > 0 && (xs == nullptr || ys == nullptr)))
        return BadIndex;
    BeginUndoGroup(UndoDotsMove);
    DropDotHover();
    SetDotPositions(morph, side, location, count, dots, xs, ys, true);
    const std::set<int> moved = DotSet(count, dots);
    // The moved dots are recorded as both the old and the new selection.
    PushUndo(MakeUndo<DotSelectionCommand>(morph, side, location, -1, -1, moved, moved));
    return 0;
}

namespace {

// The interpolated view point of a key frame's dot; 2 when the key frame, the dot or a named
// neighbouring key frame is missing.
int InterpolatedViewPoint(const PictureTarget& target, int startLocation, int endLocation, int dot,
                          float& vx, float& vy) {
    if (dot < 0 || dot >= PictureDotCount(target) ||
        dot >= static_cast<int>(target.morph->Dots.size()))
        return BadIndex;
    float x = 0.0f;
    float y = 0.0f;
    // A false result from InterpolateKeyDotPosition is reported as BadIndex.
    if (!target.morph->InterpolateKeyDotPosition(target.ref.side, target.ref.location, dot,
                                                 startLocation, endLocation, x, y))
        return BadIndex;
    const ViewTransform t = PictureViewTransform(*target.morph, target.ref.side, target.keyFrame);
    vx = ViewPoint(x, t);
    vy = ViewPoint(y, t);
    return 0;
}

}  // namespace

int InterpolateKeyFrameDot(int morph, int side, int location, int startLocation, int endLocation,
                           int dot) {
    // Only key frames can be interpolated, so the plain picture location is rejected.
    if (location == NoLocation) return BadIndex;
    PictureTarget target;
    int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    float vx = 0.0f;
    float vy = 0.0f;
    result = InterpolatedViewPoint(target, startLocation, endLocation, dot, vx, vy);
    if (result != 0) return result;
    // The interpolated point is in view coordinates, so MoveDot converts it back and clamps it.
    result = MoveDot(morph, side, location, dot, vx, vy);
    // EndEdit runs whether or not the move succeeded.
    EndEdit();
    return result;
}

int InterpolateKeyFrameDots(int morph, int side, int location, int startLocation, int endLocation,
                            int count, const int* dots) {
    if (location == NoLocation) return BadIndex;
    PictureTarget target;
    int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    if (count > 0 && dots == nullptr) return BadIndex;
    std::vector<float> xs(count > 0 ? count : 0);
    std::vector<float> ys(xs.size());
    // Every point is computed before anything moves, so one failing dot leaves all dots untouched.
    for (int i = 0; i < count; ++i) {
        result = InterpolatedViewPoint(target, startLocation, endLocation, dots[i], xs[i], ys[i]);
        if (result != 0) return result;
    }
    result = MoveDots(morph, side, location, count, dots, xs.data(), ys.data());
    EndEdit();
    return result;
}

// --- additions and deletions -------------------------------------------------------------------

int AddDotInGroup(int morph, int side, int location, float x, float y, int undoType) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    Morph& m = *target.morph;
    // Past the cap, the result comes from RefuseDotsPastCap and nothing is added.
    if (m.Dots.size() >= static_cast<size_t>(MaxDotsPerMorph)) return RefuseDotsPastCap();
    ViewTransform t;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    GetBoundedTransform(target, t, left, right, top, bottom);
    const float px = std::clamp(PictureFromView(x, t), left, right);
    const float py = std::clamp(PictureFromView(y, t), top, bottom);
    // On a key frame, a key dot is appended with line path, fade 50 and no fade type, and the
    // morph's dots are then synced from that key frame.
    if (target.keyFrame != nullptr) {
        KeyDot keyDot;
        keyDot.X = px;
        keyDot.Y = py;
        keyDot.Path = ToInt(KeyDotPath::KeyDotPathLine);
        keyDot.Fade = 50.0f;
        keyDot.FadeType = ToInt(FadeType::FadeTypeNone);
        target.keyFrame->KeyDots.push_back(keyDot);
        m.SyncDotsFromKeyFrame(side, location);
    } else {
        const int other = 1 - side;
        int wo = 0, ho = 0, border = 0;
        float oLeft = 0.0f, oRight = 0.0f, oTop = 0.0f, oBottom = 0.0f;
        m.GetMeshBounds(other, NoLocation, wo, ho, border, oLeft, oRight, oTop, oBottom);
        int wt = 0;
        int ht = 0;
        m.GetPictureSize(side, wt, ht);
        Dot dot;
        dot.X[side] = px;
        dot.Y[side] = py;
        // The other side's position is scaled by the ratio of picture sizes, measured from pixel
        // centres. For example, px=99 with wt=200 and wo=400 gives 99.5*2-0.5=198.5, which is then
        // rounded and clamped to the other side's bounds.
        dot.X[other] = std::clamp(RoundPicturePosition((px + 0.5) * wo / wt - 0.5), oLeft, oRight);
        dot.Y[other] = std::clamp(RoundPicturePosition((py + 0.5) * ho / ht - 0.5), oTop, oBottom);
        m.Dots.push_back(dot);
        m.CompleteKeyFrames();
    }
    // ExtendLinkGroupDots runs after the dot is added on either path, so the link group sees the
    // new index.
    m.ExtendLinkGroupDots();
    // The new dot is always the last index.
    const int n = static_cast<int>(m.Dots.size()) - 1;
    DirtyRect dirty;
    // Only the dot-add and line-add types rebuild meshes and refresh here. Other types skip this.
    if (undoType == UndoDotsAdd || undoType == UndoLinesAdd) {
        m.RebuildLinkGroupMeshes();
        dirty.AddDotInLinkGroup(morph, n);
        RefreshGroupAfterStructureChange(m, false);
    }
    if (undoType == UndoDotsAdd) {
        BeginUndoGroup(UndoDotsAdd);
        PushUndo(MakeUndo<AddDotsCommand>(morph, n));
        PushUndo(MakeUndo<DotSelectionCommand>(morph, side, location, -1, n, std::set<int>{},
                                               std::set<int>{}));
        CloseUndoGroup();
        const PictureRef focus = Editing().FocusPicture;
        // Focus moves to the new dot inside the current focus picture, which need not be the
        // picture the dot was added to.
        SetDotFocus(focus.morph, focus.side, focus.location, n);
    } else {
        // An undo type of 0 pushes into whatever group is already open.
        if (undoType != 0) BeginUndoGroup(undoType);
        PushUndo(MakeUndo<AddDotsCommand>(morph, n));
    }
    dirty.Flush();
    return 0;
}

int AddDot(int morph, int side, int location, float x, float y) {
    return AddDotInGroup(morph, side, location, x, y, UndoDotsAdd);
}

int DeleteDot(int morph, int side, int location, int dot) {
    PictureTarget target;
    const int result = CheckPictureDot(morph, side, location, dot, target);
    if (result != 0) return result;
    // Hover and focus are dropped first, because indices are about to shift.
    SetDotHover(-1, -1, -1, -1);
    SetDotFocus(-1, -1, -1, -1);
    BeginUndoGroup(UndoDotsDelete);
    PushUndo(MakeUndo<DotSelectionCommand>(morph, side, location, dot, -1, std::set<int>{},
                                           std::set<int>{}));
    Morph& head = target.morph->GetLinkHead();
    std::set<int> removedLines;
    for (size_t i = 0; i < head.Lines.size();) {
        Line& line = head.Lines[i];
        if (line.Dot1 == dot || line.Dot2 == dot) {
            PushUndo(MakeUndo<DeleteLineCommand>(morph, static_cast<int>(i)));
            removedLines.insert(static_cast<int>(i + removedLines.size()));
            head.Lines.erase(head.Lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Surviving lines keep pointing at the same dots after the index shift.
        if (line.Dot1 > dot) --line.Dot1;
        if (line.Dot2 > dot) --line.Dot2;
        ++i;
    }
    // The dot's delete command follows its line commands in the same group.
    PushUndo(MakeUndo<DeleteDotsCommand>(morph, dot));
    CloseUndoGroup();
    // The data is removed only after the undo group is closed, and in every morph and key frame of
    // the group.
    RemoveDotFromGroup(*target.morph, dot);
    RemoveItemsFromEditingState(morph, {dot}, removedLines);
    target.morph->RebuildLinkGroupMeshes();
    // PruneEditingState and the group refresh run after the meshes are rebuilt from the shortened
    // dot lists.
    PruneEditingState();
    RefreshGroupAfterStructureChange(*target.morph, true);
    return 0;
}

int DeleteDots(int morph, int side, int location, int count, const int* dots) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    // Duplicate indices are allowed, because DotSet collapses them.
    if (!ValidDots(target, count, dots)) return BadIndex;
    const std::set<int> deleted = DotSet(count, dots);
    SetDotHover(-1, -1, -1, -1);
    SetDotFocus(-1, -1, -1, -1);
    ClearDotSelection();
    BeginUndoGroup(UndoDotsDelete);
    PushUndo(
        MakeUndo<DotSelectionCommand>(morph, side, location, -1, -1, deleted, std::set<int>{}));
    Morph& head = target.morph->GetLinkHead();
    std::set<int> removedLines;
    // Counts the deleted indices below e. With {2,5} deleted, dot 7 becomes 5 and dot 4 becomes 3.
    auto below = [&deleted](int e) {
        return static_cast<int>(std::distance(deleted.begin(), deleted.lower_bound(e)));
    };
    for (size_t i = 0; i < head.Lines.size();) {
        Line& line = head.Lines[i];
        if (deleted.count(line.Dot1) != 0 || deleted.count(line.Dot2) != 0) {
            PushUndo(MakeUndo<DeleteLineCommand>(morph, static_cast<int>(i)));
            removedLines.insert(static_cast<int>(i + removedLines.size()));
            head.Lines.erase(head.Lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        line.Dot1 -= below(line.Dot1);
        line.Dot2 -= below(line.Dot2);
        ++i;
    }
    // Descending order keeps each remaining index valid while earlier ones are removed.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        PushUndo(MakeUndo<DeleteDotsCommand>(morph, *it));
    CloseUndoGroup();
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        RemoveDotFromGroup(*target.morph, *it);
    RemoveItemsFromEditingState(morph, deleted, removedLines);
    target.morph->RebuildLinkGroupMeshes();
    PruneEditingState();
    RefreshGroupAfterStructureChange(*target.morph, true);
    return 0;
}

// --- morph ----------------------------------------------------------------------------------

void Morph::CopyDotPositionsFrom(int side, const Morph& source, int sourceSide) {
    // Only sides 0 and 1 are copied, and a morph outside the layout (index below 0) is left
    // unchanged.
    if ((side != 0 && side != 1) || (sourceSide != 0 && sourceSide != 1)) return;
    const int index = GetIndex();
    if (index < 0) return;
    const ViewTransform t = PictureViewTransform(*this, side, nullptr);
    const int count = static_cast<int>(std::min(source.Dots.size(), Dots.size()));
    std::vector<int> dots(count);
    std::vector<float> xs(count);
    std::vector<float> ys(count);
    for (int i = 0; i < count; ++i) {
        dots[i] = i;
        // The source's picture coordinates pass through this morph's view transform, because
        // SetDotPositions expects view coordinates and converts them back. Any shift keeps the
        // dots inside this morph's bounds.
        xs[i] = ViewPoint(source.Dots[i].X[sourceSide], t);
        ys[i] = ViewPoint(source.Dots[i].Y[sourceSide], t);
    }
    // Redraw is off, so no mesh is rebuilt, but move commands are still pushed into the open undo
    // group.
    SetDotPositions(index, side, NoLocation, count, dots.data(), xs.data(), ys.data(), false);
}
