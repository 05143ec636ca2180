#include "engine/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The triangulation below gives exactly the triangles, edges and order of its plain form (a
// scan of every point against every edge per front step, recursing per new edge); the tests
// keep that plain form and compare. Only work that cannot change a result is skipped:
// - crossing tests look only at edges that come near the infinite line through the tested
//   segment (a crossing needs an edge end within rounding distance of that line);
// - a front step computes every point's angle, then tests points for crossings from the
//   largest angle down and stops after the last point of the largest valid angle;
// - the recursion is an explicit stack that finishes the new edge (a, e) before it goes on
//   with (e, b).
// A front step whose edge end has a twin point at the same position falls back to the plain
// scan, because there points seen under angle 0 add triangles and edges during the scan.

namespace {

struct Point {
    double x;
    double y;
};

bool Inside(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

// The crossing predicate of one edge, evaluated exactly as the plain form does.
bool EdgeCrossesSegment(const MeshPoint& p, const MeshPoint& q, const MeshPoint& j,
                        const MeshPoint& k) {
    const double dx = static_cast<double>(q.X) - static_cast<double>(p.X);
    const double dy = static_cast<double>(q.Y) - static_cast<double>(p.Y);
    const double ex = static_cast<float>(k.X - j.X);
    const double ey = static_cast<float>(k.Y - j.Y);
    const double k0 = dx * p.Y - dy * p.X;
    const bool edgeStraddles = (dx * j.Y - dy * j.X < k0) != (dx * k.Y - dy * k.X < k0);
    if (!edgeStraddles) return false;
    const double k1 = ex * j.Y - ey * j.X;
    return (ex * p.Y - ey * p.X < k1) != (ex * q.Y - ey * q.X < k1);
}

bool OnSide(const MeshPoint& a, const MeshPoint& b, const MeshPoint& q, int side) {
    double m = 0.0;
    double c = 0.0;
    const double run = static_cast<double>(b.X) - static_cast<double>(a.X);
    if (run != 0.0) {
        m = (static_cast<double>(b.Y) - static_cast<double>(a.Y)) / run;
        c = a.Y - m * a.X;
    }
    switch (side) {
        case 0:
            return m * q.X + c >= q.Y;
        case 1:
            return m * q.X + c <= q.Y;
        case 2:
            return q.X <= a.X;
        case 3:
            return q.X >= a.X;
        default:
            return false;
    }
}

// The side of the edge (u, v) away from c.
int OppositeSide(const MeshPoint& u, const MeshPoint& v, const MeshPoint& c) {
    const double run = static_cast<double>(u.X) - static_cast<double>(v.X);
    if (run == 0.0) return c.X < u.X ? 3 : 2;
    const double m = (static_cast<double>(u.Y) - static_cast<double>(v.Y)) / run;
    const double k = v.Y - m * v.X;
    return k + m * c.X >= c.Y ? 1 : 0;
}

double Distance(const MeshPoint& p, const MeshPoint& q) {
    const double dx = static_cast<float>(p.X - q.X);
    const double dy = static_cast<float>(p.Y - q.Y);
    return std::sqrt(dx * dx + dy * dy);
}

std::uint64_t PairKey(int p, int q) {
    if (p > q) std::swap(p, q);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p)) << 32) |
           static_cast<std::uint32_t>(q);
}

bool SamePosition(const MeshPoint& p, const MeshPoint& q) {
    return p.X == q.X && p.Y == q.Y;
}

// Edges filed in a uniform grid of cells by their bounding boxes, widened by a margin far
// above any rounding error of the crossing predicate.
class EdgeGrid {
public:
    EdgeGrid(const MeshPointList& points, const MeshEdgeList& edges) : m_points(points) {
        if (points.empty()) return;
        double minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
        for (const MeshPoint& p : points) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
            minX = std::min(minX, static_cast<double>(p.X));
            maxX = std::max(maxX, static_cast<double>(p.X));
            minY = std::min(minY, static_cast<double>(p.Y));
            maxY = std::max(maxY, static_cast<double>(p.Y));
        }
        const double extent =
            std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), 1.0});
        m_margin = 1e-3 + extent * 1e-9;
        m_minX = minX - m_margin;
        m_minY = minY - m_margin;
        const double width = maxX - minX + 2 * m_margin;
        const double height = maxY - minY + 2 * m_margin;
        const double cells = std::clamp(static_cast<double>(points.size()), 1.0, double(1 << 20));
        m_columns = std::clamp(static_cast<int>(std::sqrt(cells * width / height)), 1, 1024);
        m_rows = std::clamp(static_cast<int>(cells / m_columns), 1, 1024);
        m_cellWidth = width / m_columns;
        m_cellHeight = height / m_rows;
        m_cells.resize(static_cast<size_t>(m_columns) * m_rows);
        m_enabled = true;
        for (size_t i = 0; i < edges.size(); ++i) Add(edges, static_cast<int>(i));
    }

    bool Enabled() const { return m_enabled; }

    void Add(const MeshEdgeList& edges, int index) {
        if (!m_enabled) return;
        const MeshEdge& edge = edges[index];
        if (!Inside(edge.V1, m_points.size()) || !Inside(edge.V2, m_points.size())) return;
        const MeshPoint& j = m_points[edge.V1];
        const MeshPoint& k = m_points[edge.V2];
        const int c0 = Column(std::min(j.X, k.X) - m_margin);
        const int c1 = Column(std::max(j.X, k.X) + m_margin);
        const int r0 = Row(std::min(j.Y, k.Y) - m_margin);
        const int r1 = Row(std::max(j.Y, k.Y) + m_margin);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cells[static_cast<size_t>(r) * m_columns + c].push_back(index);
    }

    // Whether the segment p-q crosses an edge, as SegmentCrossesEdges answers.
    bool Crosses(const MeshEdgeList& edges, int p, int q) {
        const MeshPoint& a = m_points[p];
        const MeshPoint& b = m_points[q];
        // With no direction the segment straddles nothing.
        if (a.X == b.X && a.Y == b.Y) return false;
        if (++m_stamp == 0) {
            std::fill(m_stamps.begin(), m_stamps.end(), 0);
            m_stamp = 1;
        }
        if (m_stamps.size() < edges.size()) m_stamps.resize(edges.size(), 0);
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
        auto testCell = [&](int column, int row) {
            for (int index : m_cells[static_cast<size_t>(row) * m_columns + column]) {
                if (m_stamps[index] == m_stamp) continue;
                m_stamps[index] = m_stamp;
                const MeshEdge& edge = edges[index];
                if (edge.V1 == p || edge.V1 == q || edge.V2 == p || edge.V2 == q) continue;
                if (EdgeCrossesSegment(a, b, m_points[edge.V1], m_points[edge.V2])) return true;
            }
            return false;
        };
        // Visit every cell within the margin of the infinite line through p and q.
        if (std::fabs(dx) >= std::fabs(dy)) {
            const double slope = dy / dx;
            const double pad = 2 * m_margin * std::sqrt(1 + slope * slope);
            for (int column = 0; column < m_columns; ++column) {
                const double x0 = m_minX + column * m_cellWidth - m_margin;
                const double x1 = x0 + m_cellWidth + 2 * m_margin;
                const double y0 = a.Y + (x0 - a.X) * slope;
                const double y1 = a.Y + (x1 - a.X) * slope;
                const int r0 = Row(std::min(y0, y1) - pad);
                const int r1 = Row(std::max(y0, y1) + pad);
                for (int row = r0; row <= r1; ++row)
                    if (testCell(column, row)) return true;
            }
        } else {
            const double slope = dx / dy;
            const double pad = 2 * m_margin * std::sqrt(1 + slope * slope);
            for (int row = 0; row < m_rows; ++row) {
                const double y0 = m_minY + row * m_cellHeight - m_margin;
                const double y1 = y0 + m_cellHeight + 2 * m_margin;
                const double x0 = a.X + (y0 - a.Y) * slope;
                const double x1 = a.X + (y1 - a.Y) * slope;
                const int c0 = Column(std::min(x0, x1) - pad);
                const int c1 = Column(std::max(x0, x1) + pad);
                for (int column = c0; column <= c1; ++column)
                    if (testCell(column, row)) return true;
            }
        }
        return false;
    }

private:
    int Column(double x) const {
        const double c = std::floor((x - m_minX) / m_cellWidth);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_columns - 1)));
    }
    int Row(double y) const {
        const double r = std::floor((y - m_minY) / m_cellHeight);
        return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(m_rows - 1)));
    }

    const MeshPointList& m_points;
    bool m_enabled = false;
    double m_margin = 0;
    double m_minX = 0, m_minY = 0, m_cellWidth = 1, m_cellHeight = 1;
    int m_columns = 1, m_rows = 1;
    std::vector<std::vector<int>> m_cells;
    std::vector<unsigned> m_stamps;
    unsigned m_stamp = 0;
};

class Triangulator {
public:
    Triangulator(const MeshPointList& points, MeshEdgeList& edges, MeshTriangleList& triangles)
        : m_points(points), m_edges(edges), m_triangles(triangles), m_grid(points, edges) {
        for (const MeshEdge& edge : edges) m_edgePairs.insert(PairKey(edge.V1, edge.V2));
        for (const MeshTriangle& triangle : triangles) CountPairs(triangle);
        FindTwins();
    }

    void Run(int a, int b, int side) {
        struct Frame {
            int a, b, side, e;
        };
        std::vector<Frame> stack{{a, b, side, -1}};
        while (!stack.empty()) {
            Frame f = stack.back();
            if (f.e < 0) {
                const int e = BestPoint(f.a, f.b, f.side);
                if (e < 0) {
                    stack.pop_back();
                    continue;
                }
                AddTriangle(f.a, f.b, e);
                AddEdgeOnce(f.a, e);
                AddEdgeOnce(e, f.b);
                stack.back().e = e;
                if (PairCount(f.a, e) < 2) {
                    const int away = OppositeSide(m_points[f.a], m_points[e], m_points[f.b]);
                    stack.push_back({f.a, e, away, -1});
                    continue;
                }
                f.e = e;
            }
            // The new edge (a, e) is finished; go on with (e, b).
            if (PairCount(f.e, f.b) >= 2) {
                stack.pop_back();
                continue;
            }
            const int side = OppositeSide(m_points[f.e], m_points[f.b], m_points[f.a]);
            stack.back() = {f.e, f.b, side, -1};
        }
    }

private:
    struct Candidate {
        double angle;
        int index;
    };

    bool Crosses(int p, int q) {
        if (m_grid.Enabled()) return m_grid.Crosses(m_edges, p, q);
        return SegmentCrossesEdges(m_points, m_edges, p, q);
    }

    bool Usable(int a, int b, int i) { return !Crosses(a, i) && !Crosses(i, b); }

    // The point that closes the triangle on (a, b), or -1; the plain scan's choice.
    int BestPoint(int a, int b, int side) {
        if (m_hasTwin[a] || m_hasTwin[b]) return PlainScan(a, b, side);
        const MeshPoint& pa = m_points[a];
        const MeshPoint& pb = m_points[b];
        const double dAB = Distance(pa, pb);
        m_candidates.clear();
        const int count = static_cast<int>(m_points.size());
        for (int i = 0; i < count; ++i) {
            if (i == a || i == b) continue;
            const MeshPoint& pi = m_points[i];
            if (!OnSide(pa, pb, pi, side)) continue;
            const double dB = Distance(pi, pb);
            const double dA = Distance(pi, pa);
            const double angle = std::acos((dA * dA + dB * dB - dAB * dAB) / (2 * dA * dB));
            // Angles of 0 or no number are never chosen.
            if (angle > 0.0) m_candidates.push_back({angle, i});
        }
        auto later = [](const Candidate& x, const Candidate& y) {
            return x.angle < y.angle || (x.angle == y.angle && x.index > y.index);
        };
        std::make_heap(m_candidates.begin(), m_candidates.end(), later);
        int e = -1;
        double best = 0.0;
        while (!m_candidates.empty()) {
            std::pop_heap(m_candidates.begin(), m_candidates.end(), later);
            const Candidate c = m_candidates.back();
            m_candidates.pop_back();
            if (e >= 0 && c.angle < best) break;
            if (!Usable(a, b, c.index)) continue;
            if (e < 0) {
                e = c.index;
                best = c.angle;
            } else if (PrefersTie(a, b, e, c.index)) {
                e = c.index;
            }
        }
        return e;
    }

    // The plain scan of every point, with the triangles and edges of points on a or b.
    int PlainScan(int a, int b, int side) {
        const MeshPoint& pa = m_points[a];
        const MeshPoint& pb = m_points[b];
        double best = 0.0;
        int e = 0;
        const int count = static_cast<int>(m_points.size());
        for (int i = 0; i < count; ++i) {
            if (i == a || i == b) continue;
            const MeshPoint& pi = m_points[i];
            if (!OnSide(pa, pb, pi, side)) continue;
            if (!Usable(a, b, i)) continue;
            const double dB = Distance(pi, pb);
            const double dA = Distance(pi, pa);
            const double dAB = Distance(pa, pb);
            double angle = 0.0;
            if (dB == 0.0 || dA == 0.0) {
                AddTriangle(a, b, i);
                AddEdgeOnce(a, i);
                AddEdgeOnce(i, b);
            } else {
                angle = std::acos((dA * dA + dB * dB - dAB * dAB) / (2 * dA * dB));
            }
            if (angle > best) {
                best = angle;
                e = i;
            } else if (angle == best && PrefersTie(a, b, e, i)) {
                e = i;
            }
        }
        return best > 0.0 ? e : -1;
    }

    // Of two points seen under the same angle, the later one wins when an edge already joins
    // its position to one end of (a, b) while none joins the earlier one to the other end.
    bool PrefersTie(int a, int b, int e, int i) const {
        const int nAe = EdgesJoiningPositions(a, e);
        const int nBe = EdgesJoiningPositions(b, e);
        const int nAi = EdgesJoiningPositions(a, i);
        const int nBi = EdgesJoiningPositions(b, i);
        return (nAi > 0 && nBe == 0) || (nBi > 0 && nAe == 0);
    }

    int EdgesJoiningPositions(int p, int q) const {
        const MeshPoint& u = m_points[p];
        const MeshPoint& v = m_points[q];
        int count = 0;
        for (const MeshEdge& edge : m_edges) {
            if (!Inside(edge.V1, m_points.size()) || !Inside(edge.V2, m_points.size())) continue;
            const MeshPoint& j = m_points[edge.V1];
            const MeshPoint& k = m_points[edge.V2];
            if ((SamePosition(j, u) && SamePosition(k, v)) ||
                (SamePosition(j, v) && SamePosition(k, u)))
                ++count;
        }
        return count;
    }

    void AddTriangle(int a, int b, int c) {
        m_triangles.push_back({a, b, c});
        CountPairs(m_triangles.back());
    }

    void CountPairs(const MeshTriangle& t) {
        std::uint64_t keys[3];
        int n = 0;
        auto add = [&](int p, int q) {
            const std::uint64_t key = PairKey(p, q);
            for (int i = 0; i < n; ++i)
                if (keys[i] == key) return;
            keys[n++] = key;
        };
        add(t.A, t.B);
        add(t.A, t.C);
        add(t.B, t.C);
        for (int i = 0; i < n; ++i) ++m_pairCounts[keys[i]];
    }

    int PairCount(int p, int q) const {
        auto it = m_pairCounts.find(PairKey(p, q));
        return it == m_pairCounts.end() ? 0 : it->second;
    }

    void AddEdgeOnce(int p, int q) {
        if (!m_edgePairs.insert(PairKey(p, q)).second) return;
        m_edges.push_back({p, q, 0});
        m_grid.Add(m_edges, static_cast<int>(m_edges.size() - 1));
    }

    void FindTwins() {
        const size_t count = m_points.size();
        m_hasTwin.assign(count, 0);
        std::vector<int> order(count);
        for (size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
        auto key = [&](int i) { return std::pair{m_points[i].X, m_points[i].Y}; };
        std::sort(order.begin(), order.end(), [&](int x, int y) { return key(x) < key(y); });
        for (size_t i = 1; i < count; ++i) {
            if (SamePosition(m_points[order[i - 1]], m_points[order[i]])) {
                m_hasTwin[order[i - 1]] = 1;
                m_hasTwin[order[i]] = 1;
            }
        }
        // Positions that are no numbers compare unequal to everything; sorting cannot be
        // trusted with them, so every step takes the plain scan.
        for (const MeshPoint& p : m_points)
            if (std::isnan(p.X) || std::isnan(p.Y))
                std::fill(m_hasTwin.begin(), m_hasTwin.end(), 1);
    }

    const MeshPointList& m_points;
    MeshEdgeList& m_edges;
    MeshTriangleList& m_triangles;
    EdgeGrid m_grid;
    std::unordered_set<std::uint64_t> m_edgePairs;
    std::unordered_map<std::uint64_t, int> m_pairCounts;
    std::vector<char> m_hasTwin;
    std::vector<Candidate> m_candidates;
};

}  // namespace

bool SegmentCrossesEdges(const MeshPointList& points, const MeshEdgeList& edges, int p, int q) {
    for (const MeshEdge& edge : edges) {
        if (edge.V1 == p || edge.V1 == q || edge.V2 == p || edge.V2 == q) continue;
        if (!Inside(edge.V1, points.size()) || !Inside(edge.V2, points.size())) continue;
        if (EdgeCrossesSegment(points[p], points[q], points[edge.V1], points[edge.V2])) return true;
    }
    return false;
}

void TriangulateFromEdge(const MeshPointList& points, MeshEdgeList& edges,
                         MeshTriangleList& triangles, int a, int b, int side) {
    if (!Inside(a, points.size()) || !Inside(b, points.size())) return;
    Triangulator(points, edges, triangles).Run(a, b, side);
}

void TriangulateMesh(const MeshPointList& points, MeshEdgeList& edges,
                     MeshTriangleList& triangles) {
    const int n = static_cast<int>(points.size());
    if (n < 4) return;
    const int tl = n - 4, tr = n - 3, bl = n - 2, br = n - 1;
    // One degenerate entry per border edge stands for its outer side, so the border counts as
    // already having a triangle there.
    triangles.push_back({tl, tr, tr});
    triangles.push_back({tr, br, br});
    triangles.push_back({br, bl, bl});
    triangles.push_back({bl, tl, tl});
    TriangulateFromEdge(points, edges, triangles, tl, tr, 1);
}
