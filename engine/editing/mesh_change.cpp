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

}  // namespace

MeshChange::MeshChange(Morph& morph, int morphIndex, int side, int location)
    : m_morph(morph), m_index(morphIndex), m_side(side), m_location(location) {
    if (const MeshPointList* points = morph.MeshPointsOf(side, location)) m_points = *points;
    m_edges = morph.GetLinkHead().MeshEdges;
}

void MeshChange::AddTo(DirtyRect& dirty) const {
    const MeshPointList* now = m_morph.MeshPointsOf(m_side, m_location);
    if (now == nullptr || now->size() != m_points.size()) return;
    const Morph& head = m_morph.GetLinkHead();
    const KeyFrame* keyFrame = m_side == MorphSide || m_location != NoLocation
                                   ? m_morph.FindKeyFrame(m_side, m_location)
                                   : nullptr;
    const ViewTransform t = PictureViewTransform(m_morph, m_side, keyFrame);
    const int count = static_cast<int>(m_points.size());
    auto moved = [&](int i) {
        return i >= 0 && i < count && !SamePosition(m_points[i], (*now)[i]);
    };
    auto inside = [count](int i) { return i >= 0 && i < count; };

    const int reach = EdgeReach(head);
    auto addEdge = [&](const MeshPointList& points, const MeshEdge& e) {
        if (!inside(e.V1) || !inside(e.V2)) return;
        const int x1 = ViewPixel(points[e.V1].X, t);
        const int y1 = ViewPixel(points[e.V1].Y, t);
        const int x2 = ViewPixel(points[e.V2].X, t);
        const int y2 = ViewPixel(points[e.V2].Y, t);
        dirty.AddRect(m_index, m_side, m_location, std::min(x1, x2) - reach,
                      std::min(y1, y2) - reach, std::abs(x2 - x1) + 1 + 2 * reach,
                      std::abs(y2 - y1) + 1 + 2 * reach);
    };
    const MeshEdgeList& edges = head.MeshEdges;
    const size_t edgeCount = std::max(edges.size(), m_edges.size());
    for (size_t i = 0; i < edgeCount; ++i) {
        const bool before = i < m_edges.size();
        const bool after = i < edges.size();
        if (before && after && m_edges[i].V1 == edges[i].V1 && m_edges[i].V2 == edges[i].V2 &&
            !moved(edges[i].V1) && !moved(edges[i].V2))
            continue;
        if (before) addEdge(m_points, m_edges[i]);
        if (after) addEdge(*now, edges[i]);
    }

    const int dots = std::min(count, static_cast<int>(m_morph.Dots.size()));
    auto addDot = [&](const MeshPoint& p, int dot) {
        const int w = EffectiveDotSize(head, dot) + 2 * dirty.margin;
        dirty.AddRect(m_index, m_side, m_location, ViewPixel(p.X, t) - (w - 1) / 2,
                      ViewPixel(p.Y, t) - (w - 1) / 2, w, w);
    };
    for (int i = 0; i < dots; ++i) {
        if (!moved(i)) continue;
        addDot(m_points[i], i);
        addDot((*now)[i], i);
    }

    // A whole redraw would also have shown the highlighted items in the phase of this step;
    // they are redrawn whole, lines from end to end.
    const MarkedItems marked = MarkedItemsOf(m_morph);
    for (int dot : marked.dots)
        if (dot < dots) addDot((*now)[dot], dot);
    for (int line : marked.lines)
        if (line >= 0 && line < static_cast<int>(head.Lines.size()))
            addEdge(*now, {head.Lines[line].Dot1, head.Lines[line].Dot2, 0});
    dirty.MarkMeshCovered(m_index, m_side, m_location);
}
