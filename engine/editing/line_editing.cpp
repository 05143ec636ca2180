/*
 * Handles lines of a morph's link head: queries, hit testing in view coordinates, hover, focus and
 * selection, attribute changes, moves, additions and deletions. Line indices always refer to the
 * link head's Lines, while hover, focus and selection live in the shared EditingState and belong
 * to one focus picture at a time. Editing calls check the picture or line first, then open an undo
 * group, push commands, change the model and mark affected pictures through DirtyRect. Selection
 * changes pass through FocusForLineSelection or EnterFocusPicture, so a selection is never carried
 * from one picture to another.
 */
#include "engine/editing/line_editing.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/dirty_rect.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

namespace {

// Counts the head's lines; every index check in the file compares against this.
int LineCount(const Morph& head) {
    return static_cast<int>(head.Lines.size());
}

// A count of zero is valid with a null list.
bool ValidLines(const Morph& head, int count, const int* lines) {
    if (count > 0 && lines == nullptr) return false;
    for (int i = 0; i < count; ++i)
        if (lines[i] < 0 || lines[i] >= LineCount(head)) return false;
    return true;
}

// Checks the picture, then checks the line against the link head of the picture's morph.
int CheckPictureLine(int morph, int side, int location, int line, PictureTarget& target) {
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    if (line < 0 || line >= LineCount(target.morph->GetLinkHead())) return BadIndex;
    return 0;
}

// The line query checks: layout, morph and line index of the head.
int CheckLine(int morph, int line, Morph*& head) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* m = layout->MorphAt(morph);
    if (m == nullptr) return BadIndex;
    // Resolving to the link head lets any morph of a link group address the same line list.
    head = &m->GetLinkHead();
    if (line < 0 || line >= LineCount(*head)) return BadIndex;
    return 0;
}

// The line's end points as view points of the picture; false when an end names no dot there.
bool LineViewPoints(const PictureTarget& target, const ViewTransform& t, const Line& line,
                    float& x1, float& y1, float& x2, float& y2) {
    // An end dot must exist both in the picture and in the morph, so the smaller count is the
    // limit.
    const int dots = std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size()));
    if (line.Dot1 < 0 || line.Dot1 >= dots || line.Dot2 < 0 || line.Dot2 >= dots) return false;
    PictureDotPosition(target, line.Dot1, x1, y1);
    PictureDotPosition(target, line.Dot2, x2, y2);
    x1 = ViewPoint(x1, t);
    y1 = ViewPoint(y1, t);
    x2 = ViewPoint(x2, t);
    y2 = ViewPoint(y2, t);
    return true;
}

// Switching pictures repaints the old picture's selected lines and drops that selection; staying
// on the same picture keeps it.
void FocusForLineSelection(const PictureRef& picture, DirtyRect& dirty) {
    EditingState& s = Editing();
    if (s.FocusPicture == picture) return;
    if (!s.FocusPicture.IsNone()) dirty.AddLinesInLinkGroup(s.FocusPicture.morph, s.LineSelection);
    EnterFocusPicture(picture);
    s.LineSelection.clear();
}

enum class SelectMode { Select, Deselect, Toggle };

// Select inserts, Deselect erases, and Toggle erases a selected line or inserts an unselected one;
// the line is repainted in every picture of its link group.
int ChangeLineSelection(int morph, int side, int location, int line, SelectMode mode) {
    PictureTarget target;
    const int result = CheckPictureLine(morph, side, location, line, target);
    if (result != 0) return result;
    DirtyRect dirty;
    FocusForLineSelection(target.ref, dirty);
    std::set<int>& selection = Editing().LineSelection;
    if (mode == SelectMode::Select)
        selection.insert(line);
    else if (mode == SelectMode::Deselect || selection.count(line) != 0)
        selection.erase(line);
    else
        selection.insert(line);
    dirty.AddLineInLinkGroup(morph, line);
    dirty.Flush();
    return 0;
}

enum class RectMode { Select, Add, Deselect, Toggle };

// Applies the rectangle to every line whose end points are valid in the picture; only lines whose
// selection actually changes are repainted.
int LinesInRect(int morph, int side, int location, float x, float y, float width, float height,
                RectMode mode) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    EditingState& s = Editing();
    // Select always starts from an empty selection, while the other modes keep it when the picture
    // is already focused.
    if (mode == RectMode::Select) {
        ClearLineSelection();
        EnterFocusPicture(target.ref);
    } else if (s.FocusPicture != target.ref) {
        if (!s.FocusPicture.IsNone()) ClearLineSelection();
        EnterFocusPicture(target.ref);
        s.LineSelection.clear();
    }
    const Morph& head = target.morph->GetLinkHead();
    const ViewTransform t = PictureViewTransform(*target.morph, side, target.keyFrame);
    std::set<int> changed;
    for (int line = 0; line < LineCount(head); ++line) {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        if (!LineViewPoints(target, t, head.Lines[line], x1, y1, x2, y2)) continue;
        const float w = static_cast<float>(EffectiveLineSize(head, line));
        // The rectangle is inclusive, so a width of 10 spans x through x + 9.
        if (!SegmentMeetsRect(x1, y1, x2, y2, w, x, y, x + width - 1, y + height - 1)) continue;
        const bool selected = s.LineSelection.count(line) != 0;
        switch (mode) {
            case RectMode::Select:
            case RectMode::Add:
                if (selected) continue;
                s.LineSelection.insert(line);
                break;
            case RectMode::Deselect:
                if (!selected) continue;
                s.LineSelection.erase(line);
                break;
            case RectMode::Toggle:
                if (selected)
                    s.LineSelection.erase(line);
                else
                    s.LineSelection.insert(line);
                break;
        }
        changed.insert(line);
    }
    DirtyRect dirty;
    dirty.AddLinesInLinkGroup(morph, changed);
    return 0;
}

// Any option other than color or opacity selects the size.
int& LineOption(Line& line, int option) {
    switch (option) {
        case ToInt(LineOptionId::LineOptionColor):
            return line.Color;
        case ToInt(LineOptionId::LineOptionOpacity):
            return line.Opacity;
        default:
            return line.Size;
    }
}

// newValue maps the stored value to the new one, so the same path serves fixed values and color
// steps.
template <typename NewValue>
int SetLineOption(int morph, int line, int option, NewValue newValue) {
    Morph* head = nullptr;
    const int result = CheckLine(morph, line, head);
    if (result != 0) return result;
    int& stored = LineOption(head->Lines[line], option);
    const int oldValue = stored;
    const int value = newValue(oldValue);
    // The width before the change is taken before the store, since the shrink margin below needs
    // old and new widths.
    const int oldWidth = EffectiveLineSize(*head, line);
    BeginUndoGroup(UndoLinesOption);
    PushUndo(MakeUndo<LineOptionCommand>(head->GetIndex(), line, option, oldValue, value));
    stored = value;
    DirtyRect dirty;
    if (option == ToInt(LineOptionId::LineOptionSize)) {
        // A thinner line leaves paint beyond its end squares; an automatic width counts as the
        // default it stood for.
        const int d = (oldWidth - EffectiveLineSize(*head, line) + 1) / 2;
        ForEachPictureInLinkGroup(*head, [&](int i, int s, int l) {
            dirty.AddLine(i, s, l, line, head);
            // The margin is added only while the dirty rectangle refers to the picture being
            // visited.
            if (d > 0 && dirty.morph == i && dirty.side == s && dirty.location == l)
                dirty.Inflate(d);
        });
    } else {
        dirty.AddLineInLinkGroup(morph, line);
    }
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    dirty.Flush();
    return 0;
}

// Duplicates collapse, and iteration is ascending.
std::set<int> IndexSet(int count, const int* items) {
    std::set<int> set;
    for (int i = 0; i < count; ++i) set.insert(items[i]);
    return set;
}

// GetLinkGroup gives an inclusive range of morph indices, and each morph's picture views are
// refreshed.
void RefreshGroupPictures(const Morph& morph) {
    int first = 0;
    int last = 0;
    morph.GetLinkGroup(first, last);
    for (int i = first; i <= last; ++i)
        NotifyRefreshViews(ViewRefreshKind::PictureViews, i, -1, -1);
}

// The end dots of the given lines are valid dots of the picture given to a move.
bool ValidMoveDots(const PictureTarget& target, int count, const int* dots) {
    if (count > 0 && dots == nullptr) return false;
    // The same limit as LineViewPoints: a dot must exist in both the picture and the morph.
    const int limit =
        std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size()));
    for (int i = 0; i < count; ++i)
        if (dots[i] < 0 || dots[i] >= limit) return false;
    return true;
}

}  // namespace

// --- queries -----------------------------------------------------------------------------------

void GetLineHover(int* morph, int* side, int* location, int* line) {
    // Copies the hovered picture and line into each non-null pointer.
    const HoverItem& hover = Editing().HoverLine;
    if (morph != nullptr) *morph = hover.picture.morph;
    if (side != nullptr) *side = hover.picture.side;
    if (location != nullptr) *location = hover.picture.location;
    if (line != nullptr) *line = hover.index;
}

void GetLineFocus(int* morph, int* side, int* location, int* line) {
    const EditingState& s = Editing();
    if (morph != nullptr) *morph = s.FocusPicture.morph;
    if (side != nullptr) *side = s.FocusPicture.side;
    if (location != nullptr) *location = s.FocusPicture.location;
    // The active line is reported with the focus picture, which may be set even when no line is
    // active.
    if (line != nullptr) *line = s.ActiveLine;
}

int GetLineSelectionCount(int* morph, int* side, int* location) {
    const EditingState& s = Editing();
    if (morph != nullptr) *morph = s.FocusPicture.morph;
    if (side != nullptr) *side = s.FocusPicture.side;
    if (location != nullptr) *location = s.FocusPicture.location;
    // The count belongs to the focus picture reported through the pointers.
    return static_cast<int>(s.LineSelection.size());
}

int GetSelectedLines(int* lines) {
    const EditingState& s = Editing();
    if (s.FocusPicture.IsNone() || s.LineSelection.empty()) return BadIndex;
    // Lines are written in ascending order; the buffer must hold GetLineSelectionCount entries.
    if (lines != nullptr) std::copy(s.LineSelection.begin(), s.LineSelection.end(), lines);
    return 0;
}

int IsLineSelected(int morph, int side, int location, int line) {
    const EditingState& s = Editing();
    // A line counts as selected only in the current focus picture.
    return s.FocusPicture == PictureRef{morph, side, location} && s.LineSelection.count(line) != 0
               ? 1
               : 0;
}

int AreAllLinesSelected(int morph, int side, int location) {
    PictureTarget target;
    if (CheckPicture(morph, side, location, target) != 0) return -1;
    const EditingState& s = Editing();
    if (s.FocusPicture == target.ref &&
        s.LineSelection.size() == target.morph->GetLinkHead().Lines.size())
        return -1;
    return 0;
}

int GetLineDots(int morph, int line, int* dot1, int* dot2) {
    Morph* head = nullptr;
    const int result = CheckLine(morph, line, head);
    if (result != 0) return result;
    if (dot1 != nullptr) *dot1 = head->Lines[line].Dot1;
    if (dot2 != nullptr) *dot2 = head->Lines[line].Dot2;
    return 0;
}

int GetLineColor(int morph, int line, int* r, int* g, int* b) {
    Morph* head = nullptr;
    const int result = CheckLine(morph, line, head);
    if (result != 0) return result;
    const int color = head->Lines[line].Color;
    // -1 means no color of its own and is passed on for each channel; otherwise 0x00FF8000 gives r
    // 255, g 128, b 0.
    if (r != nullptr) *r = color == -1 ? -1 : (color >> 16) & 255;
    if (g != nullptr) *g = color == -1 ? -1 : (color >> 8) & 255;
    if (b != nullptr) *b = color == -1 ? -1 : color & 255;
    return 0;
}

int GetLineOpacity(int morph, int line, int* opacity) {
    Morph* head = nullptr;
    const int result = CheckLine(morph, line, head);
    if (result == 0 && opacity != nullptr) *opacity = head->Lines[line].Opacity;
    return result;
}

int GetLineSize(int morph, int line, int* size) {
    Morph* head = nullptr;
    const int result = CheckLine(morph, line, head);
    if (result == 0 && size != nullptr) *size = head->Lines[line].Size;
    return result;
}

// size is in and out: the room in dots on entry, and the needed count when that room is short.
int GetDotsOfLines(int morph, int count, const int* lines, int* size, int* dots) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    Morph* m = layout->MorphAt(morph);
    if (m == nullptr) return BadIndex;
    const Morph& head = m->GetLinkHead();
    if (!ValidLines(head, count, lines) || size == nullptr) return BadIndex;
    std::set<int> ends;
    for (int i = 0; i < count; ++i) {
        ends.insert(head.Lines[lines[i]].Dot1);
        ends.insert(head.Lines[lines[i]].Dot2);
    }
    const int n = static_cast<int>(ends.size());
    // A negative size is no room at all, not a huge buffer.
    if (*size < n) {
        *size = n;
        return BufferTooSmall;
    }
    if (n > 0 && dots == nullptr) return BadIndex;
    std::copy(ends.begin(), ends.end(), dots);
    return 0;
}

// --- geometry ----------------------------------------------------------------------------------

int HitTestLine(int morph, int side, int location, float x, float y) {
    PictureTarget target;
    if (CheckPicture(morph, side, location, target) != 0) return -1;
    const Morph& head = target.morph->GetLinkHead();
    const ViewTransform t = PictureViewTransform(*target.morph, side, target.keyFrame);
    for (int line = 0; line < LineCount(head); ++line) {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        if (!LineViewPoints(target, t, head.Lines[line], x1, y1, x2, y2)) continue;
        const float dx = x2 - x1;
        const float dy = y2 - y1;
        // k is half the effective size rounded up, so size 5 gives a radius of 3.
        const int k = (EffectiveLineSize(head, line) + 1) / 2;
        float ex = 0.0f;
        float ey = 0.0f;
        if (dx != 0.0f || dy != 0.0f) {
            // along is the projection of the point onto the segment as a fraction of its length;
            // for (0,0)-(10,0) and point (5,3) it is 0.5.
            const float along = ((y - y1) * dy + (x - x1) * dx) / (dx * dx + dy * dy);
            // Points beyond either end are not hit, so only the segment's body counts.
            if (!(along >= 0.0f && along <= 1.0f)) continue;
            ex = along * dx + x1 - x;
            ey = along * dy + y1 - y;
        } else {
            ex = x1 - x;
            ey = y1 - y;
        }
        // For the example the error is (0, -3), a squared distance of 9, within k * k = 9; the
        // squared distance is truncated first, so 9.7 also passes.
        if (std::trunc(ex * ex + ey * ey) <= static_cast<float>(k * k)) return line;
    }
    return -1;
}

// Each segment's end points must lie on opposite sides of the other segment's line, found by the
// sign of cross products; the comparisons are strict, so an end exactly on the line counts with
// the larger side.
bool SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                       float y4) {
    const float ux = x2 - x1;
    const float uy = y2 - y1;
    auto side1 = [&](float px, float py) { return ux * py - uy * px; };
    const float sa = side1(x1, y1);
    const bool first = (side1(x3, y3) < sa) != (side1(x4, y4) < sa);
    const float vx = x4 - x3;
    const float vy = y4 - y3;
    auto side2 = [&](float px, float py) { return vx * py - vy * px; };
    const float sc = side2(x3, y3);
    const bool second = (side2(x1, y1) < sc) != (side2(x2, y2) < sc);
    return first && second;
}

bool SegmentMeetsRect(float x1, float y1, float x2, float y2, float width, float left, float top,
                      float right, float bottom) {
    // The rectangle grows by half the width plus one; width 3 turns 10..19 into 8..21.
    const float h = (width + 1) * 0.5f;
    const float l = left - h;
    const float t = top - h;
    const float r = right + h;
    const float b = bottom + h;
    auto inside = [&](float x, float y) { return x >= l && x <= r && y >= t && y <= b; };
    // Otherwise the segment must cross one of the grown rectangle's diagonals.
    if (inside(x1, y1) || inside(x2, y2)) return true;
    return SegmentsIntersect(x1, y1, x2, y2, l, t, r, b) ||
           SegmentsIntersect(x1, y1, x2, y2, l, b, r, t);
}

// --- hover, focus and selection ----------------------------------------------------------------

int SetLineHover(int morph, int side, int location, int line) {
    EditingState& s = Editing();
    const HoverItem previous = s.HoverLine;
    DirtyRect dirty;
    // A negative line clears the hover without checking the picture.
    if (line < 0) {
        s.HoverLine = HoverItem{};
    } else {
        PictureTarget target;
        const int result = CheckPictureLine(morph, side, location, line, target);
        if (result != 0) return result;
        AdvanceHighlightPhases();
        s.HoverLine = HoverItem{target.ref, line};
        dirty.AddLineInLinkGroup(morph, line);
    }
    // The previously hovered line is repainted so its highlight disappears.
    if (previous.index != -1) dirty.AddLineInLinkGroup(previous.picture.morph, previous.index);
    dirty.Flush();
    return 0;
}

int SetLineFocus(int morph, int side, int location, int line) {
    // Closing the open undo group makes the next edit start a new step.
    CloseUndoGroup();
    EditingState& s = Editing();
    const PictureRef oldFocus = s.FocusPicture;
    const int oldActive = s.ActiveLine;
    DirtyRect dirty;
    // A negative line clears only the active line; the focus picture stays.
    if (line < 0) {
        s.ActiveLine = -1;
        if (oldActive != -1 && !oldFocus.IsNone())
            dirty.AddLineInLinkGroup(oldFocus.morph, oldActive);
        return 0;
    }
    PictureTarget target;
    const int result = CheckPictureLine(morph, side, location, line, target);
    if (result != 0) return result;
    EnterFocusPicture(target.ref);
    s.ActiveLine = line;
    dirty.AddLineInLinkGroup(morph, line);
    if (oldActive != -1 && !oldFocus.IsNone()) dirty.AddLineInLinkGroup(oldFocus.morph, oldActive);
    dirty.Flush();
    // Focusing a line also clears the hover.
    SetLineHover(morph, side, location, -1);
    return 0;
}

int MoveLineFocus(int morph, int side, int location, int dx, int dy) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    const Morph& head = target.morph->GetLinkHead();
    // Lines whose ends are not valid in the picture keep position (0, 0).
    const int dots = std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size()));
    std::vector<std::pair<float, float>> positions(head.Lines.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const Line& line = head.Lines[i];
        if (line.Dot1 < 0 || line.Dot1 >= dots || line.Dot2 < 0 || line.Dot2 >= dots) continue;
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        PictureDotPosition(target, line.Dot1, x1, y1);
        PictureDotPosition(target, line.Dot2, x2, y2);
        // The midpoint is computed in double before narrowing back to float.
        positions[i] = {static_cast<float>((static_cast<double>(x1) + x2) / 2.0),
                        static_cast<float>((static_cast<double>(y1) + y2) / 2.0)};
    }
    StepFocus(target.ref, positions, Editing().ActiveLine, dx, dy,
              [&](int found) { SetLineFocus(morph, side, location, found); });
    return 0;
}

int SelectLine(int morph, int side, int location, int line) {
    return ChangeLineSelection(morph, side, location, line, SelectMode::Select);
}
int DeselectLine(int morph, int side, int location, int line) {
    return ChangeLineSelection(morph, side, location, line, SelectMode::Deselect);
}
int ToggleLineSelection(int morph, int side, int location, int line) {
    return ChangeLineSelection(morph, side, location, line, SelectMode::Toggle);
}

void ClearLineSelection() {
    EditingState& s = Editing();
    // The moved-from set is left in an unspecified state, so it is cleared explicitly; the former
    // lines are then repainted only when a picture and layout exist.
    const std::set<int> former = std::move(s.LineSelection);
    s.LineSelection.clear();
    if (s.FocusPicture.IsNone() || CurrentLayout() == nullptr) return;
    DirtyRect dirty;
    dirty.AddLinesInLinkGroup(s.FocusPicture.morph, former);
}

int SelectLinesInRect(int morph, int side, int location, float x, float y, float width,
                      float height) {
    return LinesInRect(morph, side, location, x, y, width, height, RectMode::Select);
}
int AddLinesInRect(int morph, int side, int location, float x, float y, float width, float height) {
    return LinesInRect(morph, side, location, x, y, width, height, RectMode::Add);
}
int DeselectLinesInRect(int morph, int side, int location, float x, float y, float width,
                        float height) {
    return LinesInRect(morph, side, location, x, y, width, height, RectMode::Deselect);
}
int ToggleLinesInRect(int morph, int side, int location, float x, float y, float width,
                      float height) {
    return LinesInRect(morph, side, location, x, y, width, height, RectMode::Toggle);
}

int SelectAllLines(int morph, int side, int location) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    EditingState& s = Editing();
    // Focusing a different picture first clears and repaints the old selection.
    if (s.FocusPicture != target.ref) {
        if (!s.FocusPicture.IsNone()) ClearLineSelection();
        EnterFocusPicture(target.ref);
    }
    s.LineSelection.clear();
    const int count = LineCount(target.morph->GetLinkHead());
    // Lines arrive in ascending order, so the end hint makes each insert cheap.
    for (int line = 0; line < count; ++line) s.LineSelection.insert(s.LineSelection.end(), line);
    DirtyRect dirty;
    dirty.AddLinesInLinkGroup(morph, s.LineSelection);
    return 0;
}

// --- attributes --------------------------------------------------------------------------------

int SetLineColor(int morph, int line, int r, int g, int b) {
    // PackItemColor builds the stored color value from the three channels.
    const int color = PackItemColor(r, g, b);
    return SetLineOption(morph, line, ToInt(LineOptionId::LineOptionColor),
                         [color](int) { return color; });
}
int NextLineColor(int morph, int line) {
    return SetLineOption(morph, line, ToInt(LineOptionId::LineOptionColor),
                         [](int old) { return StepItemColor(old, 1); });
}
int PrevLineColor(int morph, int line) {
    return SetLineOption(morph, line, ToInt(LineOptionId::LineOptionColor),
                         [](int old) { return StepItemColor(old, -1); });
}
int SetLineOpacity(int morph, int line, int opacity) {
    // Values outside -1..255 become -1, so 300 is stored as -1.
    const int value = opacity >= -1 && opacity <= 255 ? opacity : -1;
    return SetLineOption(morph, line, ToInt(LineOptionId::LineOptionOpacity),
                         [value](int) { return value; });
}
int SetLineSize(int morph, int line, int size) {
    // Only -1 or 1..5 are kept; 0 and 7 both become -1.
    const int value = size == -1 || (size >= 1 && size <= 5) ? size : -1;
    return SetLineOption(morph, line, ToInt(LineOptionId::LineOptionSize),
                         [value](int) { return value; });
}

// --- moves, additions and deletions ------------------------------------------------------------

int MoveLine(int morph, int side, int location, int line, const int* dots, const float* xs,
             const float* ys) {
    PictureTarget target;
    const int result = CheckPictureLine(morph, side, location, line, target);
    if (result != 0) return result;
    // Exactly two dots with their new coordinates are expected.
    if (!ValidMoveDots(target, 2, dots) || xs == nullptr || ys == nullptr) return BadIndex;
    BeginUndoGroup(UndoLinesMove);
    // The hover is cleared inside the move group, before the dot positions change.
    if (Editing().HoverLine.index != -1) SetLineHover(-1, -1, -1, -1);
    SetDotPositions(morph, side, location, 2, dots, xs, ys, true);
    // The same line is recorded as focus before and after, with empty selection sets.
    PushUndo(MakeUndo<LineSelectionCommand>(morph, side, location, line, line, std::set<int>{},
                                            std::set<int>{}));
    return 0;
}

int MoveLines(int morph, int side, int location, int lineCount, const int* lines, int dotCount,
              const int* dots, const float* xs, const float* ys) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    if (!ValidLines(target.morph->GetLinkHead(), lineCount, lines) ||
        !ValidMoveDots(target, dotCount, dots) ||
        (dotCount > 0 && (xs == nullptr || ys == nullptr)))
        return BadIndex;
    BeginUndoGroup(UndoLinesMove);
    if (Editing().HoverLine.index != -1) SetLineHover(-1, -1, -1, -1);
    SetDotPositions(morph, side, location, dotCount, dots, xs, ys, true);
    const std::set<int> moved = IndexSet(lineCount, lines);
    // The moved lines are recorded as the selection both before and after the move.
    PushUndo(MakeUndo<LineSelectionCommand>(morph, side, location, -1, -1, moved, moved));
    return 0;
}

// undoType chooses the behaviour: UndoLinesAdd makes a complete step and focuses the new line, 0
// adds to whatever group is open, and any other value opens or joins that group.
int AddLineInGroup(int morph, int side, int location, int dot1, int dot2, int undoType) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    Morph& head = target.morph->GetLinkHead();
    const int dotCount = static_cast<int>(head.Dots.size());
    if (dot1 < 0 || dot1 >= dotCount || dot2 < 0 || dot2 >= dotCount) return BadIndex;
    // A line needs two different dots.
    if (dot1 == dot2) return InvalidParam;
    // A duplicate is rejected in either direction, so 2-5 and 5-2 are the same line.
    for (const Line& line : head.Lines)
        if ((line.Dot1 == dot1 && line.Dot2 == dot2) || (line.Dot1 == dot2 && line.Dot2 == dot1))
            return InvalidParam;
    Line line;
    line.Dot1 = dot1;
    line.Dot2 = dot2;
    head.Lines.push_back(line);
    // The new line is always the last index.
    const int n = LineCount(head) - 1;
    const int headIndex = head.GetIndex();
    DirtyRect dirty;
    if (undoType == UndoLinesAdd) {
        head.BuildMesh(0, NoLocation);
        dirty.AddLineInLinkGroup(morph, n);
        NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
        if (TimelineShowsFrames()) NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
        BeginUndoGroup(UndoLinesAdd);
        PushUndo(MakeUndo<AddLineCommand>(headIndex, n));
        PushUndo(MakeUndo<LineSelectionCommand>(morph, side, location, -1, n, std::set<int>{},
                                                std::set<int>{}));
        // The step is closed before SetLineFocus, which also closes the open group.
        CloseUndoGroup();
        const PictureRef focus = Editing().FocusPicture;
        SetLineFocus(focus.morph, focus.side, focus.location, n);
    } else {
        if (undoType != 0) BeginUndoGroup(undoType);
        PushUndo(MakeUndo<AddLineCommand>(headIndex, n));
    }
    dirty.Flush();
    return 0;
}

int AddLine(int morph, int side, int location, int dot1, int dot2) {
    return AddLineInGroup(morph, side, location, dot1, dot2, UndoLinesAdd);
}

int AddDotForLine(int morph, int side, int location, float x, float y) {
    return AddDotInGroup(morph, side, location, x, y, UndoLinesAdd);
}

int DeleteLine(int morph, int side, int location, int line) {
    PictureTarget target;
    const int result = CheckPictureLine(morph, side, location, line, target);
    if (result != 0) return result;
    Morph& head = target.morph->GetLinkHead();
    // Hover and focus are cleared before the group opens, because SetLineFocus closes any open
    // group.
    SetLineHover(-1, -1, -1, -1);
    SetLineFocus(-1, -1, -1, -1);
    BeginUndoGroup(UndoLinesDelete);
    PushUndo(MakeUndo<LineSelectionCommand>(morph, side, location, line, -1, std::set<int>{},
                                            std::set<int>{}));
    // The commands are pushed while the line still exists, before the erase.
    PushUndo(MakeUndo<DeleteLineCommand>(head.GetIndex(), line));
    CloseUndoGroup();
    head.Lines.erase(head.Lines.begin() + line);
    // Drops the line from editing state, which holds line indices.
    RemoveItemsFromEditingState(morph, {}, {line});
    head.BuildMesh(0, NoLocation);
    RefreshGroupPictures(head);
    return 0;
}

int DeleteLines(int morph, int side, int location, int count, const int* lines) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    Morph& head = target.morph->GetLinkHead();
    if (!ValidLines(head, count, lines)) return BadIndex;
    const std::set<int> deleted = IndexSet(count, lines);
    SetLineHover(-1, -1, -1, -1);
    SetLineFocus(-1, -1, -1, -1);
    ClearLineSelection();
    BeginUndoGroup(UndoLinesDelete);
    PushUndo(
        MakeUndo<LineSelectionCommand>(morph, side, location, -1, -1, deleted, std::set<int>{}));
    // Commands and erasures run from the highest index down, so deleting 1 and 3 removes 3 before
    // 1 and the lower index stays valid.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        PushUndo(MakeUndo<DeleteLineCommand>(head.GetIndex(), *it));
    CloseUndoGroup();
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
        head.Lines.erase(head.Lines.begin() + *it);
    RemoveItemsFromEditingState(morph, {}, deleted);
    // The mesh is rebuilt once after every line is gone, then each picture of the link group is
    // refreshed.
    head.BuildMesh(0, NoLocation);
    RefreshGroupPictures(head);
    return 0;
}
