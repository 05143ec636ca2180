#include "engine/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The triangulation below gives exactly the triangles, edges and order of its plain form (a
// scan of every point against every edge per front step, recursing per new edge); the tests
// keep that plain form and compare. Only work that cannot change a result is skipped:
// - edges are grouped by the positions of their two ends (the crossing predicate sees only
//   positions), so dots stacked on one position cost one test per group, not one per edge;
// - crossing tests look only at edge groups that come near the infinite line through the
//   tested segment (a crossing needs an edge end within rounding distance of that line);
// - a front step reads points ring by ring of grid cells around the edge's midpoint; a point
//   at distance d from the midpoint sees the edge under at most 2 asin(h / d) (h half the
//   edge), so once the rings read cover that bound plus the rounding of the angle formula,
//   points are tested for crossings from the largest angle down, and the step stops after the
//   last point of the largest valid angle;
// - the recursion is an explicit stack that finishes the new edge (a, e) before it goes on
//   with (e, b).
// A front step whose edge end has a twin point at the same position falls back to the plain
// scan, because there points seen under angle 0 add triangles and edges during the scan.

namespace {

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

// The points admitted on one side of the edge (a, b), with the line's slope and intercept
// worked out once.
class HalfPlane {
public:
    HalfPlane(const MeshPoint& a, const MeshPoint& b, int side) : m_side(side), m_ax(a.X) {
        const double run = static_cast<double>(b.X) - static_cast<double>(a.X);
        if (run != 0.0) {
            m_m = (static_cast<double>(b.Y) - static_cast<double>(a.Y)) / run;
            m_c = a.Y - m_m * a.X;
        }
    }

    bool Admits(const MeshPoint& q) const {
        switch (m_side) {
            case 0:
                return m_m * q.X + m_c >= q.Y;
            case 1:
                return m_m * q.X + m_c <= q.Y;
            case 2:
                return q.X <= m_ax;
            case 3:
                return q.X >= m_ax;
            default:
                return false;
        }
    }

    // Whether no point of the rectangle can be admitted, with room for the rounding of the
    // test.
    bool ShutsOut(double x0, double y0, double x1, double y1, double tolerance) const {
        switch (m_side) {
            case 0:
            case 1: {
                const double slack =
                    tolerance + 1e-9 * (std::fabs(m_m) * std::max(std::fabs(x0), std::fabs(x1)) +
                                        std::fabs(m_c) + std::max(std::fabs(y0), std::fabs(y1)));
                const double lineMin = std::min(m_m * x0, m_m * x1) + m_c;
                const double lineMax = std::max(m_m * x0, m_m * x1) + m_c;
                // Side 0 wants y <= line somewhere; side 1 wants y >= line somewhere.
                if (m_side == 0) return y0 > lineMax + slack;
                return y1 < lineMin - slack;
            }
            case 2:
                return x0 > m_ax + tolerance;
            case 3:
                return x1 < m_ax - tolerance;
            default:
                return true;
        }
    }

private:
    int m_side;
    double m_ax;
    double m_m = 0.0;
    double m_c = 0.0;
};

bool OnSide(const MeshPoint& a, const MeshPoint& b, const MeshPoint& q, int side) {
    return HalfPlane(a, b, side).Admits(q);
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

// The angle at pi under which the edge of length dAB from pa to pb is seen; 0 or no number
// when it can never be chosen.
double SeenAngle(const MeshPoint& pa, const MeshPoint& pb, const MeshPoint& pi, double dAB) {
    const double dB = Distance(pi, pb);
    const double dA = Distance(pi, pa);
    const double cosine = (dA * dA + dB * dB - dAB * dAB) / (2 * dA * dB);
    // acos gives 0 or no number from 1 upwards: never chosen, so not worth the call.
    if (!(cosine < 1.0)) return 0.0;
    return std::acos(cosine);
}

std::uint64_t PairKey(int p, int q) {
    if (p > q) std::swap(p, q);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p)) << 32) |
           static_cast<std::uint32_t>(q);
}

std::uint64_t OrderedKey(int p, int q) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p)) << 32) |
           static_cast<std::uint32_t>(q);
}

bool SamePosition(const MeshPoint& p, const MeshPoint& q) {
    return p.X == q.X && p.Y == q.Y;
}

// A uniform grid of cells over the points' bounding box, widened by a margin far above any
// rounding error of the crossing predicate. Points are filed by position, edge groups by
// their bounding boxes.
class MeshGrid {
public:
    MeshGrid(const MeshPointList& points, size_t positions) {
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
        // About one distinct position per cell: stacked dots do not thin the grid out.
        const double cells = std::clamp(static_cast<double>(positions), 1.0, double(1 << 20));
        m_columns = std::clamp(static_cast<int>(std::sqrt(cells * width / height)), 1, 1024);
        m_rows = std::clamp(static_cast<int>(cells / m_columns), 1, 1024);
        m_cellWidth = width / m_columns;
        m_cellHeight = height / m_rows;
        m_edgeCells.resize(static_cast<size_t>(m_columns) * m_rows);
        m_directionGroups.resize(kDirections);
        m_diagonal = std::hypot(width, height);
        m_pointStart.assign(m_edgeCells.size() + 1, 0);
        for (const MeshPoint& p : points) ++m_pointStart[CellOf(p) + 1];
        for (size_t i = 1; i < m_pointStart.size(); ++i) m_pointStart[i] += m_pointStart[i - 1];
        m_pointCells.resize(points.size());
        std::vector<int> fill(m_pointStart.begin(), m_pointStart.end() - 1);
        for (size_t i = 0; i < points.size(); ++i)
            m_pointCells[fill[CellOf(points[i])]++] = static_cast<int>(i);
        m_enabled = true;
    }

    bool Enabled() const { return m_enabled; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    double SmallerCellSide() const { return std::min(m_cellWidth, m_cellHeight); }

    int Column(double x) const {
        const double c = std::floor((x - m_minX) / m_cellWidth);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_columns - 1)));
    }
    int Row(double y) const {
        const double r = std::floor((y - m_minY) / m_cellHeight);
        return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(m_rows - 1)));
    }

    // Whether the half-plane admits no point of the cell.
    bool CellShutOut(int column, int row, const HalfPlane& plane) const {
        const double x0 = m_minX + column * m_cellWidth;
        const double y0 = m_minY + row * m_cellHeight;
        return plane.ShutsOut(x0, y0, x0 + m_cellWidth, y0 + m_cellHeight, m_margin);
    }

    // Calls visit(point index) for every point filed in the cell.
    template <typename Visit>
    void ForPointsIn(int column, int row, Visit&& visit) const {
        const size_t cell = static_cast<size_t>(row) * m_columns + column;
        for (int i = m_pointStart[cell]; i < m_pointStart[cell + 1]; ++i) visit(m_pointCells[i]);
    }

    void AddEdgeGroup(int group, const MeshPoint& j, const MeshPoint& k) {
        const double dx = static_cast<double>(k.X) - j.X;
        const double dy = static_cast<double>(k.Y) - j.Y;
        // An edge of no length straddles nothing.
        if (dx != 0 || dy != 0) {
            const int bucket = static_cast<int>(Direction(dx, dy) / kPi * kDirections);
            m_directionGroups[std::clamp(bucket, 0, kDirections - 1)].push_back(group);
        }
        const int c0 = Column(std::min(j.X, k.X) - m_margin);
        const int c1 = Column(std::max(j.X, k.X) + m_margin);
        const int r0 = Row(std::min(j.Y, k.Y) - m_margin);
        const int r1 = Row(std::max(j.Y, k.Y) + m_margin);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_edgeCells[static_cast<size_t>(r) * m_columns + c].push_back(group);
    }

    // Calls test(group) once for every edge group that can cross the segment from a to b,
    // until test answers true; answers whether one did. A crossing needs the edge to straddle
    // the line through a and b (within rounding) and the segment to straddle the edge's line
    // with its direction rounded to single precision. Such an edge passes near the line within
    // the segment's extent, or it meets the line farther out; the rounded direction moves the
    // meeting point along the line by at most (edge length x 2.4e-7) / sin(angle between the
    // lines), so an edge meeting the line beyond the walked stretch is nearly parallel to it
    // and is found by direction.
    template <typename Test>
    bool AnyGroupNearSegment(const MeshPoint& a, const MeshPoint& b, size_t groups, Test&& test) {
        if (++m_stamp == 0) {
            std::fill(m_stamps.begin(), m_stamps.end(), 0);
            m_stamp = 1;
        }
        if (m_stamps.size() < groups) m_stamps.resize(groups, 0);
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
        auto testGroup = [&](int group) {
            if (m_stamps[group] == m_stamp) return false;
            m_stamps[group] = m_stamp;
            return test(group);
        };
        auto testCell = [&](int column, int row) {
            for (int group : m_edgeCells[static_cast<size_t>(row) * m_columns + column])
                if (testGroup(group)) return true;
            return false;
        };
        const double reach = Reach();
        if (std::fabs(dx) >= std::fabs(dy)) {
            const double slope = dy / dx;
            const double pad = 2 * m_margin * std::sqrt(1 + slope * slope);
            const int first = Column(std::min(a.X, b.X) - reach);
            const int last = Column(std::max(a.X, b.X) + reach);
            for (int column = first; column <= last; ++column) {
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
            const int first = Row(std::min(a.Y, b.Y) - reach);
            const int last = Row(std::max(a.Y, b.Y) + reach);
            for (int row = first; row <= last; ++row) {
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
        // Beyond the walked stretch: edges within the angle that can still move the meeting
        // point back onto the segment (generously widened).
        const double sine = 4 * (m_diagonal * 2.4e-7 + m_margin) / reach;
        const double spread = (sine >= 1 ? kPi : std::asin(sine)) + 1e-6 + kPi / kDirections;
        if (spread * 2 >= kPi) {
            for (size_t group = 0; group < groups; ++group)
                if (testGroup(static_cast<int>(group))) return true;
            return false;
        }
        const double angle = Direction(dx, dy);
        const int lo = static_cast<int>(std::floor((angle - spread) / kPi * kDirections));
        const int hi = static_cast<int>(std::floor((angle + spread) / kPi * kDirections));
        for (int bucket = lo; bucket <= hi; ++bucket)
            for (int group : m_directionGroups[(bucket + kDirections) % kDirections])
                if (testGroup(group)) return true;
        return false;
    }

private:
    static constexpr double kPi = std::numbers::pi;
    static constexpr int kDirections = 4096;

    // The angle of a direction folded into 0..pi.
    static double Direction(double dx, double dy) {
        double angle = std::atan2(dy, dx);
        if (angle < 0) angle += kPi;
        return std::clamp(angle, 0.0, kPi);
    }

    // How far past its ends a segment's stretch of cells is walked.
    double Reach() const { return 2 * std::max(m_cellWidth, m_cellHeight); }

    size_t CellOf(const MeshPoint& p) const {
        return static_cast<size_t>(Row(p.Y)) * m_columns + Column(p.X);
    }

    bool m_enabled = false;
    double m_margin = 0;
    double m_minX = 0, m_minY = 0, m_cellWidth = 1, m_cellHeight = 1;
    int m_columns = 1, m_rows = 1;
    double m_diagonal = 0;
    std::vector<std::vector<int>> m_edgeCells;
    std::vector<std::vector<int>> m_directionGroups;
    std::vector<int> m_pointStart;
    std::vector<int> m_pointCells;
    std::vector<unsigned> m_stamps;
    unsigned m_stamp = 0;
};

class Triangulator {
public:
    Triangulator(const MeshPointList& points, MeshEdgeList& edges, MeshTriangleList& triangles)
        : m_points(points), m_edges(edges), m_triangles(triangles), m_grid(points, FindTwins()) {
        for (const MeshEdge& edge : edges) m_edgePairs.insert(PairKey(edge.V1, edge.V2));
        for (const MeshTriangle& triangle : triangles) CountPairs(triangle);
        m_fast = m_grid.Enabled();
        if (m_fast)
            for (const MeshEdge& edge : edges) FileEdge(edge);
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

    // Edges whose ends sit on the same two positions, in the same order.
    struct EdgeGroup {
        MeshPoint j;
        MeshPoint k;
        int count = 0;
        int firstV1 = 0;
        int firstV2 = 0;
    };

    static bool Later(const Candidate& x, const Candidate& y) {
        return x.angle < y.angle || (x.angle == y.angle && x.index > y.index);
    }

    void FileEdge(const MeshEdge& edge) {
        if (!Inside(edge.V1, m_points.size()) || !Inside(edge.V2, m_points.size())) return;
        const std::uint64_t key = OrderedKey(m_position[edge.V1], m_position[edge.V2]);
        auto [it, added] = m_groupOf.try_emplace(key, static_cast<int>(m_groups.size()));
        const int group = it->second;
        if (added) {
            m_groups.push_back({m_points[edge.V1], m_points[edge.V2], 0, edge.V1, edge.V2});
            m_grid.AddEdgeGroup(group, m_points[edge.V1], m_points[edge.V2]);
        }
        ++m_groups[group].count;
        ++m_touching[OrderedKey(group, edge.V1)];
        if (edge.V2 != edge.V1) ++m_touching[OrderedKey(group, edge.V2)];
        ++m_directed[OrderedKey(edge.V1, edge.V2)];
    }

    int Touching(int group, int p) const {
        auto it = m_touching.find(OrderedKey(group, p));
        return it == m_touching.end() ? 0 : it->second;
    }

    int GroupOf(int p, int q) const {
        auto it = m_groupOf.find(OrderedKey(m_position[p], m_position[q]));
        return it == m_groupOf.end() ? -1 : it->second;
    }

    // Edges of the group running from p to q (in that order).
    int Directed(int group, int p, int q) const {
        if (GroupOf(p, q) != group) return 0;
        auto it = m_directed.find(OrderedKey(p, q));
        return it == m_directed.end() ? 0 : it->second;
    }

    // Whether the group holds an edge that touches neither p nor q.
    bool HasEdgeAvoiding(int group, int p, int q) const {
        const EdgeGroup& g = m_groups[group];
        if (g.count == 1)
            return g.firstV1 != p && g.firstV1 != q && g.firstV2 != p && g.firstV2 != q;
        const int both = Directed(group, p, q) + Directed(group, q, p);
        return g.count > Touching(group, p) + Touching(group, q) - both;
    }

    bool Crosses(int p, int q) {
        if (!m_fast) return SegmentCrossesEdges(m_points, m_edges, p, q);
        const MeshPoint& a = m_points[p];
        const MeshPoint& b = m_points[q];
        // With no direction the segment straddles nothing.
        if (a.X == b.X && a.Y == b.Y) return false;
        return m_grid.AnyGroupNearSegment(a, b, m_groups.size(), [&](int group) {
            const EdgeGroup& g = m_groups[group];
            return EdgeCrossesSegment(a, b, g.j, g.k) && HasEdgeAvoiding(group, p, q);
        });
    }

    bool Usable(int a, int b, int i) { return !Crosses(a, i) && !Crosses(i, b); }

    // The point that closes the triangle on (a, b), or -1; the plain scan's choice.
    int BestPoint(int a, int b, int side) {
        if (m_hasTwin[a] || m_hasTwin[b]) return PlainScan(a, b, side);
        if (!m_fast) return BestPointOfAll(a, b, side);
        const MeshPoint& pa = m_points[a];
        const MeshPoint& pb = m_points[b];
        const double dAB = Distance(pa, pb);
        const double midX = (static_cast<double>(pa.X) + pb.X) / 2;
        const double midY = (static_cast<double>(pa.Y) + pb.Y) / 2;
        const double half =
            std::hypot(static_cast<double>(pa.X) - pb.X, static_cast<double>(pa.Y) - pb.Y) / 2;
        const int cx = m_grid.Column(midX);
        const int cy = m_grid.Row(midY);
        const int lastRing = std::max({cx, m_grid.Columns() - 1 - cx, cy, m_grid.Rows() - 1 - cy});
        m_candidates.clear();
        int e = -1;
        double best = 0.0;
        const HalfPlane plane(pa, pb, side);
        auto read = [&](int column, int row) {
            if (m_grid.CellShutOut(column, row, plane)) return;
            m_grid.ForPointsIn(column, row, [&](int i) {
                if (i == a || i == b) return;
                const MeshPoint& pi = m_points[i];
                if (!plane.Admits(pi)) return;
                const double angle = SeenAngle(pa, pb, pi, dAB);
                if (angle > 0.0) {
                    m_candidates.push_back({angle, i});
                    std::push_heap(m_candidates.begin(), m_candidates.end(), Later);
                }
            });
        };
        for (int ring = 0; ring <= lastRing; ++ring) {
            const int c0 = cx - ring, c1 = cx + ring, r0 = cy - ring, r1 = cy + ring;
            for (int column = std::max(c0, 0); column <= std::min(c1, m_grid.Columns() - 1);
                 ++column) {
                if (r0 >= 0) read(column, r0);
                if (r1 != r0 && r1 < m_grid.Rows()) read(column, r1);
            }
            for (int row = std::max(r0 + 1, 0); row <= std::min(r1 - 1, m_grid.Rows() - 1); ++row) {
                if (c0 >= 0) read(c0, row);
                if (c1 != c0 && c1 < m_grid.Columns()) read(c1, row);
            }
            const double bound = ring == lastRing ? -1.0 : UnreadBound(ring, half);
            while (!m_candidates.empty() && m_candidates.front().angle > bound) {
                std::pop_heap(m_candidates.begin(), m_candidates.end(), Later);
                const Candidate c = m_candidates.back();
                m_candidates.pop_back();
                if (e >= 0 && c.angle < best) return e;
                if (!Usable(a, b, c.index)) continue;
                if (e < 0) {
                    e = c.index;
                    best = c.angle;
                } else if (PrefersTie(a, b, e, c.index)) {
                    e = c.index;
                }
            }
            // Every unread point is seen under a smaller angle than the one chosen.
            if (e >= 0) return e;
        }
        return e;
    }

    // The largest angle the formula can give for a point outside the rings 0..ring around
    // the edge's midpoint. Such a point lies at a distance d of at least r from the midpoint
    // and sees the edge under at most 2 asin(h / r), h half the edge. Points nearer than the
    // edge's length are always read; beyond that the distances, each off by at most 6e-8 of
    // itself (differences rounded to single precision), move the cosine by less than
    // 1.1e-6 h / r, allowed for four times over.
    double UnreadBound(int ring, double half) const {
        const double distance = ring * m_grid.SmallerCellSide() * (1 - 1e-9);
        if (!(distance > 2 * half)) return std::numbers::pi + 1;
        const double u = half / distance;
        const double cosine = 1 - 2 * u * u - (4e-6 * u + 1e-14);
        return std::acos(std::max(cosine, -1.0)) * (1 + 1e-12) + 1e-12;
    }

    // The choice among every point, angles computed first.
    int BestPointOfAll(int a, int b, int side) {
        const MeshPoint& pa = m_points[a];
        const MeshPoint& pb = m_points[b];
        const double dAB = Distance(pa, pb);
        m_candidates.clear();
        const int count = static_cast<int>(m_points.size());
        for (int i = 0; i < count; ++i) {
            if (i == a || i == b) continue;
            const MeshPoint& pi = m_points[i];
            if (!OnSide(pa, pb, pi, side)) continue;
            const double angle = SeenAngle(pa, pb, pi, dAB);
            if (angle > 0.0) m_candidates.push_back({angle, i});
        }
        std::make_heap(m_candidates.begin(), m_candidates.end(), Later);
        int e = -1;
        double best = 0.0;
        while (!m_candidates.empty()) {
            std::pop_heap(m_candidates.begin(), m_candidates.end(), Later);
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
        if (m_fast) {
            auto count = [&](int group) { return group < 0 ? 0 : m_groups[group].count; };
            if (m_position[p] == m_position[q]) return count(GroupOf(p, q));
            return count(GroupOf(p, q)) + count(GroupOf(q, p));
        }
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
        if (m_fast) FileEdge(m_edges.back());
    }

    // Marks points that share their position with another and numbers the distinct
    // positions; answers how many there are.
    size_t FindTwins() {
        const size_t count = m_points.size();
        m_hasTwin.assign(count, 0);
        m_position.assign(count, 0);
        // Positions that are no numbers compare unequal to everything; sorting cannot be
        // trusted with them, so every step takes the plain scan.
        for (const MeshPoint& p : m_points) {
            if (std::isnan(p.X) || std::isnan(p.Y)) {
                std::fill(m_hasTwin.begin(), m_hasTwin.end(), 1);
                return count;
            }
        }
        std::vector<int> order(count);
        for (size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
        auto key = [&](int i) { return std::pair{m_points[i].X, m_points[i].Y}; };
        std::sort(order.begin(), order.end(), [&](int x, int y) { return key(x) < key(y); });
        int position = 0;
        for (size_t i = 1; i < count; ++i) {
            if (SamePosition(m_points[order[i - 1]], m_points[order[i]])) {
                m_hasTwin[order[i - 1]] = 1;
                m_hasTwin[order[i]] = 1;
            } else {
                ++position;
            }
            m_position[order[i]] = position;
        }
        return static_cast<size_t>(position) + 1;
    }

    const MeshPointList& m_points;
    MeshEdgeList& m_edges;
    MeshTriangleList& m_triangles;
    std::vector<char> m_hasTwin;
    std::vector<int> m_position;
    MeshGrid m_grid;
    bool m_fast = false;
    std::vector<EdgeGroup> m_groups;
    std::unordered_map<std::uint64_t, int> m_groupOf;
    std::unordered_map<std::uint64_t, int> m_touching;
    std::unordered_map<std::uint64_t, int> m_directed;
    std::unordered_set<std::uint64_t> m_edgePairs;
    std::unordered_map<std::uint64_t, int> m_pairCounts;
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
