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
// - crossing tests look only at edge groups filed in the grid cells along the tested segment
//   (a crossing needs an edge to come within rounding distance of that line), and pass over
//   cells whose every edge touches one end of the segment (such edges never count);
// - a front step reads points ring by ring of grid cells around the edge's midpoint and takes
//   them from the largest angle down once the unread ones are known to be seen under smaller
//   angles; when that does not settle within a few dozen points (dots on one line, or a far
//   choice), it reads a tree of the points instead, best angle bound first, so a step costs
//   about the points near its choice, not all of them;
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
// rounding error of the crossing predicate. Edge groups are filed in the cells their segment
// passes within a margin of.
class MeshGrid {
public:
    MeshGrid(const MeshPointList& points, size_t positions) {
        // A small mesh is quicker to scan whole than to file.
        if (points.size() <= kSmallMesh) return;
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
        m_cellHubs.assign(m_edgeCells.size(), Hubs{});
        m_cellStamps.assign(m_edgeCells.size(), 0);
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
    double Margin() const { return m_margin; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    double SmallerCellSide() const { return std::min(m_cellWidth, m_cellHeight); }

    // Whether the half-plane admits no point of the cell.
    bool CellShutOut(int column, int row, const HalfPlane& plane) const {
        const double x0 = m_minX + column * m_cellWidth;
        const double y0 = m_minY + row * m_cellHeight;
        return plane.ShutsOut(x0, y0, x0 + m_cellWidth, y0 + m_cellHeight, m_margin);
    }

    // Calls visit(point index) for every point filed in the cell; answers how many.
    template <typename Visit>
    int ForPointsIn(int column, int row, Visit&& visit) const {
        const size_t cell = static_cast<size_t>(row) * m_columns + column;
        for (int i = m_pointStart[cell]; i < m_pointStart[cell + 1]; ++i) visit(m_pointCells[i]);
        return m_pointStart[cell + 1] - m_pointStart[cell];
    }

    int Column(double x) const {
        const double c = std::floor((x - m_minX) / m_cellWidth);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(m_columns - 1)));
    }
    int Row(double y) const {
        const double r = std::floor((y - m_minY) / m_cellHeight);
        return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(m_rows - 1)));
    }

    void AddEdgeGroup(int group, const MeshPoint& j, const MeshPoint& k) {
        if (m_groupCells.size() <= static_cast<size_t>(group)) m_groupCells.resize(group + 1);
        const double dx = static_cast<double>(k.X) - j.X;
        const double dy = static_cast<double>(k.Y) - j.Y;
        // An edge of no length straddles nothing: it is filed nowhere.
        if (dx == 0 && dy == 0) return;
        if (m_directionGroups.empty()) {
            m_directionGroups.resize(kDirections);
            m_horizontalGroups.resize(kDirections);
            m_verticalGroups.resize(kDirections);
        }
        const int bucket =
            std::clamp(static_cast<int>(Direction(dx, dy) / kPi * kDirections), 0, kDirections - 1);
        if (j.Y == k.Y)
            m_horizontalGroups[bucket].push_back(group);
        else if (j.X == k.X)
            m_verticalGroups[bucket].push_back(group);
        else
            m_directionGroups[bucket].push_back(group);
        std::vector<int>& cells = m_groupCells[group];
        ForCellsAlong(j, k, m_margin, [&](size_t cell) {
            m_edgeCells[cell].push_back(group);
            cells.push_back(static_cast<int>(cell));
            return false;
        });
    }

    // Notes one more edge of the group, joining the points v1 and v2, in each of its cells:
    // a cell keeps the (at most two) points that every edge filed in it touches.
    void CountEdge(int group, int v1, int v2) {
        for (int cell : m_groupCells[group]) {
            Hubs& hubs = m_cellHubs[cell];
            if (hubs.first == kNoEdge) {
                hubs = {v1, v2};
                continue;
            }
            if (hubs.first != v1 && hubs.first != v2) hubs.first = kMixed;
            if (hubs.second != v1 && hubs.second != v2) hubs.second = kMixed;
        }
    }

    // Calls test(group) once for every edge group that can cross the segment from point p at
    // a to point q at b, until test answers true; answers whether one did. A crossing needs the
    // edge to straddle the line through a and b (within rounding) and the segment to straddle the
    // edge's line with its direction rounded to single precision. Such an edge passes near the line
    // within the segment's extent, or it meets the line farther out; the rounded direction moves
    // the meeting point along the line by at most (edge length x 2.4e-7) / sin(angle between the
    // lines), so an edge meeting the line beyond the walked stretch is nearly parallel to it
    // and is found by direction. Only edges that touch neither p nor q count, so a cell whose
    // every edge touches one of them is passed over; an edge parallel to an axis never
    // straddles a segment parallel to the same axis (both ends give the same product).
    template <typename Test>
    bool AnyGroupNearSegment(const MeshPoint& a, const MeshPoint& b, int p, int q, size_t groups,
                             Test&& test) {
        if (++m_stamp == 0) {
            std::fill(m_stamps.begin(), m_stamps.end(), 0);
            std::fill(m_cellStamps.begin(), m_cellStamps.end(), 0);
            m_stamp = 1;
        }
        if (m_stamps.size() < groups) m_stamps.resize(groups, 0);
        auto testGroup = [&](int group) {
            if (m_stamps[group] == m_stamp) return false;
            m_stamps[group] = m_stamp;
            return test(group);
        };
        auto testCell = [&](size_t cell) {
            if (m_cellStamps[cell] == m_stamp) return false;
            m_cellStamps[cell] = m_stamp;
            const std::vector<int>& list = m_edgeCells[cell];
            const Hubs& hubs = m_cellHubs[cell];
            if (hubs.first == p || hubs.first == q || hubs.second == p || hubs.second == q)
                return false;
            for (int group : list)
                if (testGroup(group)) return true;
            return false;
        };
        // The segment's own stretch first: a crossing found there ends the search early.
        const double reach = Reach();
        if (ForCellsAlong(a, b, 0.0, testCell) || ForCellsAlong(a, b, reach, testCell)) return true;
        // Beyond the walked stretch: edges within the angle that can still move the meeting
        // point back onto the segment (generously widened).
        const double sine = 4 * (m_diagonal * 2.4e-7 + m_margin) / reach;
        const double spread = (sine >= 1 ? kPi : std::asin(sine)) + 1e-6 + kPi / kDirections;
        if (spread * 2 >= kPi) {
            for (size_t group = 0; group < groups; ++group)
                if (testGroup(static_cast<int>(group))) return true;
            return false;
        }
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
        const double angle = Direction(dx, dy);
        const int lo = static_cast<int>(std::floor((angle - spread) / kPi * kDirections));
        const int hi = static_cast<int>(std::floor((angle + spread) / kPi * kDirections));
        if (m_directionGroups.empty()) return false;
        for (int bucket = lo; bucket <= hi; ++bucket) {
            const int wrapped = (bucket + kDirections) % kDirections;
            for (int group : m_directionGroups[wrapped])
                if (testGroup(group)) return true;
            if (a.Y != b.Y)
                for (int group : m_horizontalGroups[wrapped])
                    if (testGroup(group)) return true;
            if (a.X != b.X)
                for (int group : m_verticalGroups[wrapped])
                    if (testGroup(group)) return true;
        }
        return false;
    }

private:
    static constexpr double kPi = std::numbers::pi;
    static constexpr int kDirections = 4096;
    static constexpr size_t kSmallMesh = 24;

    // The angle of a direction folded into 0..pi.
    static double Direction(double dx, double dy) {
        double angle = std::atan2(dy, dx);
        if (angle < 0) angle += kPi;
        return std::clamp(angle, 0.0, kPi);
    }

    static constexpr int kNoEdge = -2;
    static constexpr int kMixed = -1;
    struct Hubs {
        int first = kNoEdge;
        int second = kNoEdge;
    };

    size_t CellOf(const MeshPoint& p) const {
        return static_cast<size_t>(Row(p.Y)) * m_columns + Column(p.X);
    }

    // How far past its ends a segment's stretch of cells is walked.
    double Reach() const { return 2 * std::max(m_cellWidth, m_cellHeight); }

    // Calls visit(cell) once for every cell that comes within a margin of the line through a
    // and b, from `reach` before the segment to `reach` past it, until visit answers true;
    // answers whether it did. a and b differ.
    template <typename Visit>
    bool ForCellsAlong(const MeshPoint& a, const MeshPoint& b, double reach, Visit&& visit) const {
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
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
                    if (visit(static_cast<size_t>(row) * m_columns + column)) return true;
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
                    if (visit(static_cast<size_t>(row) * m_columns + column)) return true;
            }
        }
        return false;
    }

    bool m_enabled = false;
    double m_margin = 0;
    double m_minX = 0, m_minY = 0, m_cellWidth = 1, m_cellHeight = 1;
    int m_columns = 1, m_rows = 1;
    double m_diagonal = 0;
    std::vector<std::vector<int>> m_edgeCells;
    std::vector<Hubs> m_cellHubs;
    std::vector<int> m_pointStart;
    std::vector<int> m_pointCells;
    std::vector<std::vector<int>> m_groupCells;
    std::vector<std::vector<int>> m_directionGroups;
    std::vector<std::vector<int>> m_horizontalGroups;
    std::vector<std::vector<int>> m_verticalGroups;
    std::vector<unsigned> m_stamps;
    std::vector<unsigned> m_cellStamps;
    unsigned m_stamp = 0;
};

// The points in a tree of boxes: each part is split at the median of its wider side, down to
// a few points per leaf, so that a run of dots on one line is split as finely as a cloud.
class PointTree {
public:
    struct Node {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the tight bounding box of its points
        int begin = 0;
        int end = 0;
        int first = -1;  // the first of its two parts (the other follows it); -1 for a leaf
    };

    void Build(const MeshPointList& points) {
        m_order.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) m_order[i] = static_cast<int>(i);
        m_nodes.assign(1, Node{});
        m_nodes.reserve(points.size() / 2 + 1);
        Split(points, 0, 0, static_cast<int>(points.size()));
    }

    const Node& At(int node) const { return m_nodes[node]; }
    int Point(int k) const { return m_order[k]; }

private:
    static constexpr int kLeafPoints = 8;

    void Split(const MeshPointList& points, int node, int begin, int end) {
        Node box;
        box.begin = begin;
        box.end = end;
        if (begin < end) {
            box.x0 = box.x1 = points[m_order[begin]].X;
            box.y0 = box.y1 = points[m_order[begin]].Y;
        }
        for (int k = begin; k < end; ++k) {
            const MeshPoint& p = points[m_order[k]];
            box.x0 = std::min(box.x0, static_cast<double>(p.X));
            box.x1 = std::max(box.x1, static_cast<double>(p.X));
            box.y0 = std::min(box.y0, static_cast<double>(p.Y));
            box.y1 = std::max(box.y1, static_cast<double>(p.Y));
        }
        m_nodes[node] = box;
        if (end - begin <= kLeafPoints) return;
        const bool alongX = box.x1 - box.x0 >= box.y1 - box.y0;
        const int middle = begin + (end - begin) / 2;
        std::nth_element(m_order.begin() + begin, m_order.begin() + middle, m_order.begin() + end,
                         [&](int u, int v) {
                             return alongX ? points[u].X < points[v].X : points[u].Y < points[v].Y;
                         });
        const int first = static_cast<int>(m_nodes.size());
        m_nodes[node].first = first;
        m_nodes.resize(m_nodes.size() + 2);
        Split(points, first, begin, middle);
        Split(points, first + 1, middle, end);
    }

    std::vector<int> m_order;
    std::vector<Node> m_nodes;
};

// An upper bound of the angle SeenAngle gives for the points of a box and the edge (a, b),
// rounding of the formula included.
class AngleBound {
public:
    // Larger than any angle.
    static constexpr double kAny = 4.0;

    AngleBound(const MeshPoint& a, const MeshPoint& b, double dAB)
        : m_ax(a.X),
          m_ay(a.Y),
          m_bx(b.X),
          m_by(b.Y),
          m_mx((m_ax + m_bx) / 2),
          m_my((m_ay + m_by) / 2),
          m_half(std::hypot(m_bx - m_ax, m_by - m_ay) / 2),
          m_ab(dAB) {}

    // Cheap: from the sine alone, any angle for a box that reaches the circle on (a, b).
    double Rough(double x0, double y0, double x1, double y1) const {
        return Of(x0, y0, x1, y1, false);
    }
    // Tighter: also from the directions in which a and b see the box.
    double Refined(double x0, double y0, double x1, double y1) const {
        return Of(x0, y0, x1, y1, true);
    }

private:
    static constexpr double kPi = std::numbers::pi;

    static double Gap(double v, double lo, double hi) { return std::max({lo - v, v - hi, 0.0}); }
    static double Length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }
    static double Near(double x, double y, double x0, double y0, double x1, double y1) {
        return Length(Gap(x, x0, x1), Gap(y, y0, y1));
    }
    static double Far(double x, double y, double x0, double y0, double x1, double y1) {
        return Length(std::max(std::fabs(x - x0), std::fabs(x - x1)),
                      std::max(std::fabs(y - y0), std::fabs(y - y1)));
    }
    static double Wrap(double angle) {
        while (angle > kPi) angle -= 2 * kPi;
        while (angle <= -kPi) angle += 2 * kPi;
        return angle;
    }

    // The directions from (x, y) to the box: the one to its centre and the corners' turns
    // from it. The point lies outside the box, so they span less than a half turn.
    static void Span(double x, double y, const double (&cx)[4], const double (&cy)[4],
                     double centreX, double centreY, double& centre, double& lo, double& hi) {
        centre = std::atan2(centreY - y, centreX - x);
        lo = hi = 0;
        for (int i = 0; i < 4; ++i) {
            const double turn = Wrap(std::atan2(cy[i] - y, cx[i] - x) - centre);
            lo = std::min(lo, turn);
            hi = std::max(hi, turn);
        }
    }

    double Of(double x0, double y0, double x1, double y1, bool directional) const {
        const double nearA = Near(m_ax, m_ay, x0, y0, x1, y1);
        const double nearB = Near(m_bx, m_by, x0, y0, x1, y1);
        if (!(nearA > 0 && nearB > 0)) return kAny;
        const double cx[4] = {x0, x1, x0, x1};
        const double cy[4] = {y0, y0, y1, y1};
        // A lower bound of the cosine of the true angle.
        double cosine = -1;
        // Outside the circle on (a, b) as diameter the angle is acute, and its sine is twice
        // the triangle's area over the product of the two distances.
        if (Near(m_mx, m_my, x0, y0, x1, y1) > m_half * (1 + 1e-9)) {
            double cross = 0;
            for (int i = 0; i < 4; ++i)
                cross = std::max(cross, std::fabs((m_bx - m_ax) * (cy[i] - m_ay) -
                                                  (m_by - m_ay) * (cx[i] - m_ax)));
            const double sine = std::min(cross * (1 + 1e-9) / (nearA * nearB), 1.0);
            cosine = std::sqrt(1 - sine * sine) - 1e-15;
        }
        if (directional) {
            // The angle at a point is the turn from the direction a sees it in to the one b
            // sees it in.
            double centreA, loA, hiA, centreB, loB, hiB;
            const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            Span(m_ax, m_ay, cx, cy, mx, my, centreA, loA, hiA);
            Span(m_bx, m_by, cx, cy, mx, my, centreB, loB, hiB);
            const double turn = Wrap(centreB - centreA);
            const double angle =
                std::max(std::fabs(turn + loB - hiA), std::fabs(turn + hiB - loA)) * (1 + 1e-9) +
                1e-12;
            if (angle < kPi) cosine = std::max(cosine, std::cos(angle) - 1e-15);
        }
        if (!(cosine > -1)) return kAny;
        // The formula works from distances whose differences were rounded to single
        // precision (each off by at most 6e-8 of itself); to first order that moves the
        // cosine by 6e-8 c (1/A + 1/B + 2c/(AB)), c the edge, A and B the distances, taken
        // twice over; the double arithmetic adds a few units of 2^-53 of its terms.
        const double A = nearA * (1 - 1e-6);
        const double B = nearB * (1 - 1e-6);
        const double c = m_ab * (1 + 1e-6);
        const double farA = Far(m_ax, m_ay, x0, y0, x1, y1);
        const double farB = Far(m_bx, m_by, x0, y0, x1, y1);
        const double noise = 2 * 6e-8 * c * (1 / A + 1 / B + 2 * c / (A * B)) +
                             4e-15 * ((farA * farA + farB * farB + c * c) / (2 * A * B) + 1);
        cosine -= noise + 1e-15;
        if (!(cosine > -1)) return kAny;
        return std::acos(cosine) * (1 + 1e-12) + 1e-15;
    }

    double m_ax, m_ay, m_bx, m_by, m_mx, m_my, m_half, m_ab;
};

class Triangulator {
public:
    Triangulator(const MeshPointList& points, MeshEdgeList& edges, MeshTriangleList& triangles)
        : m_points(points), m_edges(edges), m_triangles(triangles), m_grid(points, FindTwins()) {
        for (const MeshEdge& edge : edges) m_edgePairs.insert(PairKey(edge.V1, edge.V2));
        for (const MeshTriangle& triangle : triangles) CountPairs(triangle);
        m_fast = m_grid.Enabled();
        if (m_fast) {
            m_tree.Build(points);
            for (const MeshEdge& edge : edges) FileEdge(edge);
        }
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

    // A part of the point tree with an upper bound of the angles its points see the edge
    // under; refined once the cheap bound has been passed.
    struct NodeEntry {
        double bound;
        int node;
        bool refined;
    };

    static bool LowerBound(const NodeEntry& x, const NodeEntry& y) { return x.bound < y.bound; }

    // How many points the rings may read before the tree takes over.
    static constexpr int kNearbyPoints = 48;
    static constexpr int kNearbyRings = 4;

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
        m_grid.CountEdge(group, edge.V1, edge.V2);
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
        return m_grid.AnyGroupNearSegment(a, b, p, q, m_groups.size(), [&](int group) {
            const EdgeGroup& g = m_groups[group];
            return EdgeCrossesSegment(a, b, g.j, g.k) && HasEdgeAvoiding(group, p, q);
        });
    }

    bool Usable(int a, int b, int i) { return !Crosses(a, i) && !Crosses(i, b); }

    // The point that closes the triangle on (a, b), or -1; the plain scan's choice.
    // Candidates are taken by falling angle (and rising index among equal angles), so the
    // first usable one and the usable ones tied with it decide, as in the plain scan. Parts of
    // the point tree are read best bound first; a candidate is taken only once no unread
    // point can be seen under an angle as large as its own.
    int BestPoint(int a, int b, int side) {
        if (m_hasTwin[a] || m_hasTwin[b]) return PlainScan(a, b, side);
        if (!m_fast) return BestPointOfAll(a, b, side);
        int e = -1;
        if (NearbyBestPoint(a, b, side, e)) return e;
        return BestPointOfTree(a, b, side);
    }

    // The choice read from rings of grid cells around the edge's midpoint, which settles most
    // steps of a mesh of scattered dots after a few cells. A point at distance d from the
    // midpoint sees the edge under at most 2 asin(h / d) (h half the edge), so once the rings
    // read cover that bound plus the rounding of the angle formula, points are taken from the
    // largest angle down. False when that has not settled the choice within a few rings or a few
    // dozen points (dots on one line, or a chosen point far away).
    bool NearbyBestPoint(int a, int b, int side, int& e) {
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
        e = -1;
        double best = 0.0;
        int read = 0;
        const HalfPlane plane(pa, pb, side);
        auto readCell = [&](int column, int row) {
            if (m_grid.CellShutOut(column, row, plane)) return;
            read += m_grid.ForPointsIn(column, row, [&](int i) {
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
                if (r0 >= 0) readCell(column, r0);
                if (r1 != r0 && r1 < m_grid.Rows()) readCell(column, r1);
            }
            for (int row = std::max(r0 + 1, 0); row <= std::min(r1 - 1, m_grid.Rows() - 1); ++row) {
                if (c0 >= 0) readCell(c0, row);
                if (c1 != c0 && c1 < m_grid.Columns()) readCell(c1, row);
            }
            const double bound = ring == lastRing ? -1.0 : UnreadBound(ring, half);
            while (!m_candidates.empty() && m_candidates.front().angle > bound) {
                std::pop_heap(m_candidates.begin(), m_candidates.end(), Later);
                const Candidate c = m_candidates.back();
                m_candidates.pop_back();
                if (e >= 0 && c.angle < best) return true;
                if (!Usable(a, b, c.index)) continue;
                if (e < 0) {
                    e = c.index;
                    best = c.angle;
                } else if (PrefersTie(a, b, e, c.index)) {
                    e = c.index;
                }
            }
            // Every unread point is seen under a smaller angle than the one chosen.
            if (e >= 0 || ring == lastRing) return true;
            if (read > kNearbyPoints || ring >= kNearbyRings) return false;
        }
        return true;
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

    // The choice read from the point tree, best bound first.
    int BestPointOfTree(int a, int b, int side) {
        const MeshPoint& pa = m_points[a];
        const MeshPoint& pb = m_points[b];
        const double dAB = Distance(pa, pb);
        const HalfPlane plane(pa, pb, side);
        const AngleBound bound(pa, pb, dAB);
        m_candidates.clear();
        m_nodes.clear();
        auto pushNode = [&](int node, bool refined) {
            const PointTree::Node& n = m_tree.At(node);
            if (plane.ShutsOut(n.x0, n.y0, n.x1, n.y1, m_grid.Margin())) return;
            const double limit = refined ? bound.Refined(n.x0, n.y0, n.x1, n.y1)
                                         : bound.Rough(n.x0, n.y0, n.x1, n.y1);
            m_nodes.push_back({limit, node, refined});
            std::push_heap(m_nodes.begin(), m_nodes.end(), LowerBound);
        };
        pushNode(0, false);
        int e = -1;
        double best = 0.0;
        for (;;) {
            const double unread = m_nodes.empty() ? -1.0 : m_nodes.front().bound;
            if (!m_candidates.empty() && m_candidates.front().angle > unread) {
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
                continue;
            }
            // Every point not yet read is seen under a smaller angle than the one chosen.
            if (m_nodes.empty() || (e >= 0 && unread < best)) return e;
            std::pop_heap(m_nodes.begin(), m_nodes.end(), LowerBound);
            const NodeEntry entry = m_nodes.back();
            m_nodes.pop_back();
            const PointTree::Node& n = m_tree.At(entry.node);
            if (!entry.refined && n.first >= 0 && entry.bound == AngleBound::kAny) {
                pushNode(entry.node, true);
                continue;
            }
            if (n.first >= 0) {
                pushNode(n.first, false);
                pushNode(n.first + 1, false);
                continue;
            }
            for (int k = n.begin; k < n.end; ++k) {
                const int i = m_tree.Point(k);
                if (i == a || i == b) continue;
                const MeshPoint& pi = m_points[i];
                if (!plane.Admits(pi)) continue;
                const double angle = SeenAngle(pa, pb, pi, dAB);
                if (angle > 0.0) {
                    m_candidates.push_back({angle, i});
                    std::push_heap(m_candidates.begin(), m_candidates.end(), Later);
                }
            }
        }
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
    PointTree m_tree;
    bool m_fast = false;
    std::vector<EdgeGroup> m_groups;
    std::unordered_map<std::uint64_t, int> m_groupOf;
    std::unordered_map<std::uint64_t, int> m_touching;
    std::unordered_map<std::uint64_t, int> m_directed;
    std::unordered_set<std::uint64_t> m_edgePairs;
    std::unordered_map<std::uint64_t, int> m_pairCounts;
    std::vector<Candidate> m_candidates;
    std::vector<NodeEntry> m_nodes;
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
