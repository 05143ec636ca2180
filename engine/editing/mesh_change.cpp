#include "engine/editing/mesh_change.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/editing/dirty_rect.h"
#include "engine/editing/editing_state.h"
#include "engine/model/morph.h"

namespace {

// How far a drawn edge reaches past the rectangle of its end pixels: half its widest form (a
// highlighted line is two pixels wider than the line) plus the anti-aliased fringe.
int EdgeReach(const Morph& head) {
    int widest = std::max(head.Options.TriangleSize, head.Options.LineSize);
    for (int i = 0; i < static_cast<int>(head.Lines.size()); ++i)
        widest = std::max(widest, EffectiveLineSize(head, i));
    return (widest + 2) / 2 + 2;
}

bool SamePosition(const MeshPoint& a, const MeshPoint& b) {
    return a.X == b.X && a.Y == b.Y;
}

// The dots and the lines of the link head that the view draws highlighted: the hovered ones
// and, when the focus lies in the link group, the active and selected ones.
struct MarkedItems {
    std::set<int> dots;
    std::set<int> lines;
};

MarkedItems MarkedItemsOf(const Morph& morph) {
    int first = 0;
    int last = 0;
    morph.GetLinkGroup(first, last);
    auto inGroup = [&](int m) { return m >= first && m <= last; };
    const EditingState& s = Editing();
    MarkedItems marked;
    if (inGroup(s.HoverDot.picture.morph) && s.HoverDot.index >= 0)
        marked.dots.insert(s.HoverDot.index);
    if (inGroup(s.HoverLine.picture.morph) && s.HoverLine.index >= 0)
        marked.lines.insert(s.HoverLine.index);
    if (!inGroup(s.FocusPicture.morph)) return marked;
    marked.dots.insert(s.DotSelection.begin(), s.DotSelection.end());
    if (s.ActiveDot >= 0) marked.dots.insert(s.ActiveDot);
    marked.lines.insert(s.LineSelection.begin(), s.LineSelection.end());
    if (s.ActiveLine >= 0) marked.lines.insert(s.ActiveLine);
    return marked;
}

// Adds the view areas of dots and edges of one picture, in that picture's coordinates.
class PictureArea {
public:
    PictureArea(DirtyRect& dirty, const Morph& morph, int index, int side, int location)
        : m_dirty(dirty),
          m_head(morph.GetLinkHead()),
          m_index(index),
          m_side(side),
          m_location(location),
          m_reach(EdgeReach(m_head)) {
        const KeyFrame* keyFrame = side == MorphSide || location != NoLocation
                                       ? morph.FindKeyFrame(side, location)
                                       : nullptr;
        m_transform = PictureViewTransform(morph, side, keyFrame);
    }

    void AddEdge(const MeshPointList& points, int v1, int v2) const {
        const int count = static_cast<int>(points.size());
        if (v1 < 0 || v1 >= count || v2 < 0 || v2 >= count) return;
        const int x1 = ViewPixel(points[v1].X, m_transform);
        const int y1 = ViewPixel(points[v1].Y, m_transform);
        const int x2 = ViewPixel(points[v2].X, m_transform);
        const int y2 = ViewPixel(points[v2].Y, m_transform);
        m_dirty.AddRect(m_index, m_side, m_location, std::min(x1, x2) - m_reach,
                        std::min(y1, y2) - m_reach, std::abs(x2 - x1) + 1 + 2 * m_reach,
                        std::abs(y2 - y1) + 1 + 2 * m_reach);
    }

    void AddDot(const MeshPoint& p, int dot) const {
        const int w = EffectiveDotSize(m_head, dot) + 2 * m_dirty.margin;
        m_dirty.AddRect(m_index, m_side, m_location, ViewPixel(p.X, m_transform) - (w - 1) / 2,
                        ViewPixel(p.Y, m_transform) - (w - 1) / 2, w, w);
    }

    // The highlighted items, whole: their look follows the highlight phases.
    void AddMarked(const MeshPointList& points, int dotCount) const {
        const MarkedItems marked = MarkedItemsOf(m_head);
        for (int dot : marked.dots)
            if (dot < dotCount) AddDot(points[dot], dot);
        for (int line : marked.lines)
            if (line >= 0 && line < static_cast<int>(m_head.Lines.size()))
                AddEdge(points, m_head.Lines[line].Dot1, m_head.Lines[line].Dot2);
    }

private:
    DirtyRect& m_dirty;
    const Morph& m_head;
    int m_index;
    int m_side;
    int m_location;
    int m_reach;
    ViewTransform m_transform;
};

}  // namespace

MeshChange::MeshChange(Morph& morph, int morphIndex, int side, int location) {
    auto keep = [&](Morph& member, int index, int s, int l) {
        Picture picture{&member, index, s, l, {}};
        if (const MeshPointList* points = member.MeshPointsOf(s, l)) picture.points = *points;
        m_pictures.push_back(std::move(picture));
    };
    keep(morph, morphIndex, side, location);
    if (morph.Owner != nullptr)
        ForEachPictureInLinkGroup(morph, [&](int i, int s, int l) {
            if (i != morphIndex || s != side || l != location)
                keep(*morph.Owner->morphs[i], i, s, l);
        });
    m_edges = morph.GetLinkHead().MeshEdges;
}

void MeshChange::AddTo(DirtyRect& dirty) const {
    // Marked first: a rectangle pending before this call is sent as soon as another picture's
    // areas are added.
    for (const Picture& picture : m_pictures)
        if (SameLength(picture))
            dirty.MarkMeshCovered(picture.index, picture.side, picture.location);
    for (size_t i = 0; i < m_pictures.size(); ++i) AddPicture(dirty, m_pictures[i], i == 0);
}

bool MeshChange::SameLength(const Picture& picture) const {
    const MeshPointList* now = picture.morph->MeshPointsOf(picture.side, picture.location);
    return now != nullptr && now->size() == picture.points.size();
}

void MeshChange::AddPicture(DirtyRect& dirty, const Picture& picture, bool changed) const {
    if (!SameLength(picture)) return;
    Morph& morph = *picture.morph;
    const MeshPointList* now = morph.MeshPointsOf(picture.side, picture.location);
    const MeshPointList& before = picture.points;
    const PictureArea area(dirty, morph, picture.index, picture.side, picture.location);
    const int count = static_cast<int>(before.size());
    auto moved = [&](int i) { return i >= 0 && i < count && !SamePosition(before[i], (*now)[i]); };

    const MeshEdgeList& edges = morph.GetLinkHead().MeshEdges;
    const size_t edgeCount = std::max(edges.size(), m_edges.size());
    for (size_t i = 0; i < edgeCount; ++i) {
        const bool wasThere = i < m_edges.size();
        const bool isThere = i < edges.size();
        if (wasThere && isThere && m_edges[i].V1 == edges[i].V1 && m_edges[i].V2 == edges[i].V2 &&
            !moved(edges[i].V1) && !moved(edges[i].V2))
            continue;
        if (wasThere) area.AddEdge(before, m_edges[i].V1, m_edges[i].V2);
        if (isThere) area.AddEdge(*now, edges[i].V1, edges[i].V2);
    }

    const int dots = std::min(count, static_cast<int>(morph.Dots.size()));
    for (int i = 0; i < dots; ++i) {
        if (!moved(i)) continue;
        area.AddDot(before[i], i);
        area.AddDot((*now)[i], i);
    }

    // A whole redraw of the changed picture would also have shown the highlighted items in the
    // phase of this step; the highlight step redraws them in the other pictures.
    if (changed) area.AddMarked(*now, dots);
}

void AddHighlightedItems(DirtyRect& dirty, Morph& morph, int morphIndex, int side, int location) {
    const MeshPointList* points = morph.MeshPointsOf(side, location);
    if (points == nullptr) return;
    dirty.MarkMeshCovered(morphIndex, side, location);
    const PictureArea area(dirty, morph, morphIndex, side, location);
    area.AddMarked(*points,
                   std::min(static_cast<int>(points->size()), static_cast<int>(morph.Dots.size())));
}
