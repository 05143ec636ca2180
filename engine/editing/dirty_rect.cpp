/*
 * Builds redraw requests for pictures while an edit runs. AddRect grows one pending rectangle as
 * long as calls keep naming the same (morph, side, location). When a call names another picture,
 * the pending rectangle is flushed first. Flush either asks the host to refresh the whole picture
 * views, or hands the rectangle to the optional InvalidatePictureRect callback. The dot, line and
 * highlight helpers turn item indices into dot squares through the picture's view transform, and
 * the link-group variants repeat this for every picture ForEachPictureInLinkGroup visits. The
 * meshCovered set is filled by MarkMeshCovered and read by Flush.
 */
#include "engine/editing/dirty_rect.h"

#include <algorithm>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/editing/editing_state.h"

namespace {

// Yields null when there is no current layout or the index names no morph, and every caller stops
// on null.
const Morph* LayoutMorph(int index) {
    const Layout* layout = CurrentLayout();
    return layout != nullptr ? layout->MorphAt(index) : nullptr;
}

// The end dots of lines of the morph's head; lines that do not exist add nothing.
void AddLineEnds(const Morph& head, int line, std::set<int>& dots) {
    // Negative or too-large line indices are ignored.
    if (line < 0 || line >= static_cast<int>(head.Lines.size())) return;
    // Because the target is a set, an end dot shared by several lines is added only once.
    dots.insert(head.Lines[line].Dot1);
    dots.insert(head.Lines[line].Dot2);
}

}  // namespace

// A morph of -1 means nothing is pending, so an empty request never merges. For example, a pending
// rectangle spanning x 10..20 that gets x=15, width=10 on the same picture ends at right=25 and
// keeps left=10.
void DirtyRect::AddRect(int m, int s, int l, int x, int y, int width, int height) {
    const int r = x + width;
    const int b = y + height;
    if (morph != -1 && m == morph && s == side && l == location) {
        left = std::min(left, x);
        right = std::max(right, r);
        top = std::min(top, y);
        bottom = std::max(bottom, b);
        return;
    }
    // Sends the previous picture's rectangle before the fields are overwritten, so no picture's
    // area is lost.
    if (morph != -1) Flush();
    morph = m;
    side = s;
    location = l;
    left = x;
    right = r;
    top = y;
    bottom = b;
}

// Widens every edge by n, so left=10, right=20 with n=2 becomes 8..22. It does nothing when
// nothing is pending.
void DirtyRect::Inflate(int n) {
    if (morph == -1) return;
    left -= n;
    top -= n;
    right += n;
    bottom += n;
}

void DirtyRect::Flush() {
    if (morph == -1) return;
    const int m = morph;
    const int s = side;
    const int l = location;
    const int x = left;
    const int y = top;
    const int w = right - left;
    const int h = bottom - top;
    // Read before the fields are reset. The set itself is not cleared, so a mark lasts for the
    // whole lifetime of the object.
    const bool covered = meshCovered.contains({m, s, l});
    // The reset happens before any early return, so a vanished morph still empties the request,
    // and the destructor's second Flush does nothing.
    morph = side = location = left = right = top = bottom = -1;
    const Morph* target = LayoutMorph(m);
    if (target == nullptr) return;
    // The morph-side picture is always refreshed whole.
    bool whole = s == MorphSide;
    if (!whole && target->Type == MorphTypeWarp) {
        // The warp's target side shows the warped canvas, which a dot change redraws whole.
        const MorphOptions& options = target->Options;
        whole = (s == 1 && options.DrawPicture[0] != 0) ||
                (s == 0 && options.DrawPicture[0] == 0 && options.DrawPicture[1] != 0);
    }
    // When the link head draws triangles in pictures and the mesh change was not added separately,
    // the moved dot also changes triangles outside its square, so the whole picture is refreshed.
    if (!whole && !covered && target->GetLinkHead().Options.TrianglesInPictures != 0) whole = true;
    if (whole) {
        NotifyRefreshViews(ViewRefreshKind::PictureViews, m, s, l);
        return;
    }
    // Without a callback, the rectangle is dropped.
    if (Callbacks().InvalidatePictureRect != nullptr)
        Callbacks().InvalidatePictureRect(m, s, l, x, y, w, h);
}

void DirtyRect::MarkMeshCovered(int m, int s, int l) {
    meshCovered.insert({m, s, l});
}

// Key-frame positions are used for the morph side or for a named location. Otherwise side must be
// 0 or 1 and the dot's per-side arrays are read. A missing key frame or an out-of-range dot adds
// nothing.
void DirtyRect::AddDot(int m, int s, int l, int dot, const Morph* head) {
    const Morph* target = LayoutMorph(m);
    if (target == nullptr || dot < 0) return;
    if (head == nullptr) head = &target->GetLinkHead();
    float x = 0.0f;
    float y = 0.0f;
    const KeyFrame* keyFrame = nullptr;
    if (s == MorphSide || l != NoLocation) {
        keyFrame = target->FindKeyFrame(s, l);
        if (keyFrame == nullptr || dot >= static_cast<int>(keyFrame->KeyDots.size())) return;
        x = keyFrame->KeyDots[dot].X;
        y = keyFrame->KeyDots[dot].Y;
    } else {
        if (s < 0 || s > 1 || dot >= static_cast<int>(target->Dots.size())) return;
        x = target->Dots[dot].X[s];
        y = target->Dots[dot].Y[s];
    }
    const ViewTransform t = PictureViewTransform(*target, s, keyFrame);
    const int vx = ViewPixel(x, t);
    const int vy = ViewPixel(y, t);
    // The square is the effective dot size plus a margin on each side. With size 5 and margin 4,
    // w=13 and the offset (13-1)/2=6, so the square spans vx-6..vx+6.
    const int w = EffectiveDotSize(*head, dot) + 2 * margin;
    AddRect(m, s, l, vx - (w - 1) / 2, vy - (w - 1) / 2, w, w);
}

void DirtyRect::AddDots(int m, int s, int l, const std::set<int>& dots, const Morph* head) {
    // Each dot goes through AddDot, so dots of one picture merge into one rectangle.
    for (int dot : dots) AddDot(m, s, l, dot, head);
}

void DirtyRect::AddDotInLinkGroup(int m, int dot) {
    const Morph* target = LayoutMorph(m);
    if (target == nullptr) return;
    // The head is taken once from the given morph, so every member of the group uses its dot
    // sizes.
    const Morph* head = &target->GetLinkHead();
    ForEachPictureInLinkGroup(*target, [&](int i, int s, int l) { AddDot(i, s, l, dot, head); });
}

void DirtyRect::AddDotsInLinkGroup(int m, const std::set<int>& dots) {
    AddDotsInLinkGroupExcept(m, dots, -2, -2);
}

void DirtyRect::AddDotsInLinkGroupExcept(int m, const std::set<int>& dots, int s, int l) {
    const Morph* target = LayoutMorph(m);
    // An empty set returns before any picture is visited.
    if (target == nullptr || dots.empty()) return;
    const Morph* head = &target->GetLinkHead();
    ForEachPictureInLinkGroup(*target, [&](int i, int ps, int pl) {
        // A picture is skipped only when morph, side and location all match, so the same side of
        // another group member is still added.
        if (i == m && ps == s && pl == l) return;
        AddDots(i, ps, pl, dots, head);
    });
}

// Only the squares around the two end dots are added, not the span between them.
void DirtyRect::AddLine(int m, int s, int l, int line, const Morph* head) {
    const Morph* target = LayoutMorph(m);
    if (target == nullptr) return;
    if (head == nullptr) head = &target->GetLinkHead();
    std::set<int> dots;
    AddLineEnds(*head, line, dots);
    AddDots(m, s, l, dots, head);
}

void DirtyRect::AddLineInLinkGroup(int m, int line) {
    AddLinesInLinkGroup(m, {line});
}

void DirtyRect::AddLinesInLinkGroup(int m, const std::set<int>& lines) {
    const Morph* target = LayoutMorph(m);
    if (target == nullptr) return;
    std::set<int> dots;
    // Line ends come from the link head of the given morph and are collected into one set, so
    // shared ends are added once.
    for (int line : lines) AddLineEnds(target->GetLinkHead(), line, dots);
    AddDotsInLinkGroup(m, dots);
}

void DirtyRect::AddHighlightsInLinkGroup(int m, int activeDot, const std::set<int>& dots,
                                         int activeLine, const std::set<int>& lines) {
    AddHighlightsInLinkGroupExcept(m, activeDot, dots, activeLine, lines, -2, -2);
}

void DirtyRect::AddHighlightsInLinkGroupExcept(int m, int activeDot, const std::set<int>& dots,
                                               int activeLine, const std::set<int>& lines, int s,
                                               int l) {
    const Morph* target = LayoutMorph(m);
    if (target == nullptr) return;
    const Morph& head = target->GetLinkHead();
    std::set<int> all;
    for (int line : lines) AddLineEnds(head, line, all);
    // -1 means there is no active line.
    if (activeLine != -1) AddLineEnds(head, activeLine, all);
    all.insert(dots.begin(), dots.end());
    // -1 means there is no active dot. The combined set is redrawn in every picture of the group
    // except the excluded one.
    if (activeDot != -1) all.insert(activeDot);
    AddDotsInLinkGroupExcept(m, all, s, l);
}
