#include "engine/editing/mesh_change.h"

#include <algorithm>
#include <cstdlib>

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
    for (int i = 0; i < dots; ++i) {
        if (!moved(i)) continue;
        const int w = EffectiveDotSize(head, i) + 2 * dirty.margin;
        for (const MeshPoint& p : {m_points[i], (*now)[i]})
            dirty.AddRect(m_index, m_side, m_location, ViewPixel(p.X, t) - (w - 1) / 2,
                          ViewPixel(p.Y, t) - (w - 1) / 2, w, w);
    }
    dirty.MarkMeshCovered(m_index, m_side, m_location);
}
