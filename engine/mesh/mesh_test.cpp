/*
 * Checks the mesh triangulation in two ways. Worked layouts are built through LayoutBuilder and
 * Morph::BuildMesh, and their edges and triangles are compared in order with fixed lists. Random
 * and collinear point sets are run through TriangulateMesh and compared with the plain reference
 * form kept here. The reference expects the four frame corners last and an edge list already
 * holding the border and any fixed lines, and it walks front steps from the top border edge.
 * Further cases cover hidden corner dots, out-of-range lines, the crossing test and linked morphs.
 */
#include "engine/mesh/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/rounding.h"
#include "engine/model/layout.h"
#include "tests/support/layout_builder.h"

namespace {

// The triangulation in its plain form: every front step scans every point against every
// edge and recurses per handed-on edge. The engine's faster form must match it exactly.
namespace plain {

// Proper-crossing test by two sign checks: the edge's ends must fall on different sides of the
// line through a and b, and a and b on different sides of the edge's line. A point exactly on a
// line compares equal, not less, so touching is no crossing. Example: a=(0,0), b=(10,10), edge
// (0,10)-(10,0): k0=0 and the edge ends give 100 and -100, so s1 holds; k1=100, a gives 0 and b
// gives 200, so s2 holds and the result is true.
bool Crosses(const MeshPointList& P, const MeshEdgeList& E, int p, int q) {
    const MeshPoint& a = P[p];
    const MeshPoint& b = P[q];
    for (const MeshEdge& edge : E) {
        // Edges sharing an end with the segment are skipped, so a segment may meet edges at its
        // own points.
        if (edge.V1 == p || edge.V1 == q || edge.V2 == p || edge.V2 == q) continue;
        const MeshPoint& j = P[edge.V1];
        const MeshPoint& k = P[edge.V2];
        const double dx = double(b.X) - double(a.X);
        const double dy = double(b.Y) - double(a.Y);
        // The edge direction is the float difference widened to double, while the segment
        // direction is taken in double; the engine's form has to reproduce this rounding for the
        // results to match.
        const double ex = float(k.X - j.X);
        const double ey = float(k.Y - j.Y);
        const double k0 = dx * a.Y - dy * a.X;
        const bool s1 = (dx * j.Y - dy * j.X < k0) != (dx * k.Y - dy * k.X < k0);
        const double k1 = ex * j.Y - ey * j.X;
        const bool s2 = (ex * a.Y - ey * a.X < k1) != (ex * b.Y - ey * b.X < k1);
        if (s1 && s2) return true;
    }
    return false;
}

// Side 0 keeps points whose Y is at most the line's Y at Q.X, and side 1 keeps those at least it;
// sides 2 and 3 compare only X with A.X. Points on the line belong to both sides of a pair, and
// any other k selects nothing.
bool OnSide(const MeshPoint& A, const MeshPoint& B, const MeshPoint& Q, int k) {
    double m = 0, c = 0;
    // m and c stay 0 for a vertical edge, and Opposite hands such an edge only side 2 or 3.
    if (double(B.X) - double(A.X) != 0) {
        m = (double(B.Y) - double(A.Y)) / (double(B.X) - double(A.X));
        c = A.Y - m * A.X;
    }
    if (k == 0) return m * Q.X + c >= Q.Y;
    if (k == 1) return m * Q.X + c <= Q.Y;
    if (k == 2) return Q.X <= A.X;
    if (k == 3) return Q.X >= A.X;
    return false;
}

// Gives the side of edge (U, V) away from the third point C, where the next triangle on that edge
// is sought. Example: U=(0,0), V=(10,0), C=(5,5) gives m=0 and c=0; 0 >= 5 fails, so the result is
// side 0, the points with Y at most 0. C on the line yields 1, and a vertical edge yields 3 when C
// lies left of it, else 2.
int Opposite(const MeshPoint& U, const MeshPoint& V, const MeshPoint& C) {
    if (double(U.X) - double(V.X) == 0) return C.X < U.X ? 3 : 2;
    const double m = (double(U.Y) - double(V.Y)) / (double(U.X) - double(V.X));
    const double c = V.Y - m * V.X;
    return c + m * C.X >= C.Y ? 1 : 0;
}

// The differences are rounded to float before squaring in double, so this can differ slightly from
// a distance taken wholly in double.
double Dist(const MeshPoint& p, const MeshPoint& q) {
    const float dx = p.X - q.X;
    const float dy = p.Y - q.Y;
    return std::sqrt(double(dx) * dx + double(dy) * dy);
}

bool HasEdge(const MeshEdgeList& E, int u, int v) {
    for (const MeshEdge& e : E)
        if ((e.V1 == u && e.V2 == v) || (e.V1 == v && e.V2 == u)) return true;
    return false;
}

// Counts edges whose ends sit at the coordinates of points u and v, in either order, so edges of
// twin dots at those positions count too.
int PositionEdges(const MeshPointList& P, const MeshEdgeList& E, int u, int v) {
    int n = 0;
    auto same = [](const MeshPoint& a, const MeshPoint& b) { return a.X == b.X && a.Y == b.Y; };
    for (const MeshEdge& e : E) {
        if ((same(P[e.V1], P[u]) && same(P[e.V2], P[v])) ||
            (same(P[e.V1], P[v]) && same(P[e.V2], P[u])))
            ++n;
    }
    return n;
}

// Counts triangles holding both p and q. The degenerate border entries count once for their border
// pair, so a border edge reaches two with its single inner triangle.
int PairTriangles(const MeshTriangleList& T, int p, int q) {
    int n = 0;
    for (const MeshTriangle& t : T) n += t.HasVertexPair(p, q) ? 1 : 0;
    return n;
}

// Adds (u, v) in the given order unless the pair is already present in either orientation.
void AddEdge(MeshEdgeList& E, int u, int v) {
    if (!HasEdge(E, u, v)) E.push_back({u, v, 0});
}

// On side k of edge (a, b), finds the point that sees a and b at the widest angle without its two
// new segments crossing an edge. It records that triangle, recurses on the new edge (a, e) and
// loops on (e, b). An edge counts as closed once two triangles hold its pair.
void FromEdge(const MeshPointList& P, MeshEdgeList& E, MeshTriangleList& T, int a, int b, int k) {
    for (;;) {
        double best = 0;
        int e = 0;
        // Candidates are checked in index order, which decides which of several equal angles is
        // met first.
        for (int i = 0; i < int(P.size()); ++i) {
            if (i == a || i == b) continue;
            if (!OnSide(P[a], P[b], P[i], k)) continue;
            if (Crosses(P, E, a, i) || Crosses(P, E, i, b)) continue;
            const double dB = Dist(P[i], P[b]);
            const double dA = Dist(P[i], P[a]);
            const double dAB = Dist(P[a], P[b]);
            double R = 0;
            // A twin of a or b gets a flat triangle at once, with its edges, and keeps R at 0, so
            // it never becomes best.
            if (dB == 0 || dA == 0) {
                T.push_back({a, b, i});
                AddEdge(E, a, i);
                AddEdge(E, i, b);
            } else {
                // The law of cosines gives the angle at i opposite AB. A cosine rounded just past
                // -1 or 1 makes acos NaN, which fails both tests below, so such a point is passed
                // over.
                R = std::acos((dA * dA + dB * dB - dAB * dAB) / (2 * dA * dB));
            }
            if (R > best) {
                best = R;
                e = i;
            } else if (R == best) {
                const int nAe = PositionEdges(P, E, a, e), nBe = PositionEdges(P, E, b, e);
                const int nAi = PositionEdges(P, E, a, i), nBi = PositionEdges(P, E, b, i);
                if ((nAi > 0 && nBe == 0) || (nBi > 0 && nAe == 0)) e = i;
            }
        }
        // best rises only through R > best, so finding no candidate, or only zero or NaN angles,
        // ends the step.
        if (!(best > 0)) return;
        T.push_back({a, b, e});
        AddEdge(E, a, e);
        AddEdge(E, e, b);
        // The far side of (a, e) is filled first, and only while that pair has fewer than two
        // triangles; this order fixes the order of the output lists.
        if (PairTriangles(T, a, e) < 2) FromEdge(P, E, T, a, e, Opposite(P[a], P[e], P[b]));
        if (PairTriangles(T, e, b) >= 2) return;
        // k must be taken from the old a before a moves to e; the loop then treats edge (e, b)
        // like a tail call.
        k = Opposite(P[e], P[b], P[a]);
        a = e;
    }
}

// Expects the four corners as the last points, in order TL, TR, BL, BR, and E already holding the
// border edges. The four degenerate entries close the outside of each border edge, and the walk
// then starts from the top edge on side 1, where Y is at least the corners' top.
void Triangulate(const MeshPointList& P, MeshEdgeList& E, MeshTriangleList& T) {
    const int n = int(P.size());
    const int tl = n - 4, tr = n - 3, bl = n - 2, br = n - 1;
    T.push_back({tl, tr, tr});
    T.push_back({tr, br, br});
    T.push_back({br, bl, bl});
    T.push_back({bl, tl, tl});
    FromEdge(P, E, T, tl, tr, 1);
}

}  // namespace plain

using Edges = std::vector<std::pair<int, int>>;
using Triangles = std::vector<std::array<int, 3>>;

// Drops Flags and keeps order, so any reordering fails the comparison and gtest prints the pairs.
Edges EdgePairs(const MeshEdgeList& edges) {
    Edges out;
    for (const MeshEdge& e : edges) out.push_back({e.V1, e.V2});
    return out;
}

// Same for triangles: vertex order within and between the triples counts.
Triangles TriangleTriples(const MeshTriangleList& triangles) {
    Triangles out;
    for (const MeshTriangle& t : triangles) out.push_back({t.A, t.B, t.C});
    return out;
}

// A worked layout: dots and lines as given to LayoutBuilder, and the expected edges and triangles
// as indices, with the dots first and the corners TL, TR, BL, BR after them.
struct Golden {
    const char* name;
    std::vector<std::pair<float, float>> dots;
    Edges lines;
    Edges edges;  // empty: not checked
    Triangles triangles;
};

class MeshGolden : public ::testing::TestWithParam<std::tuple<Golden, bool>> {};

// Builds a morph from a worked layout with corner dots shown or hidden, then meshes its first
// picture, which fills MeshEdges and MeshTriangles.
Morph& BuildHead(LayoutBuilder& builder, const Golden& g, bool hideCorners) {
    builder.AddMorph();
    for (auto [x, y] : g.dots) builder.AddDot(x, y);
    for (auto [a, b] : g.lines) builder.AddLine(a, b);
    builder.CurrentOptions().HideCornerDots = hideCorners ? 1 : 0;
    Morph& morph = builder.CurrentMorph();
    morph.BuildMesh(0, NoLocation);
    return morph;
}

// Corner indices follow the dots: in OneDot they are 1 to 4, so {1, 2, 2} is the degenerate entry
// of the top edge and {1, 2, 0} the triangle on it with the center dot. FourCocircularDots puts
// its dots on one circle, so it exercises the tie rule.
const Golden kGolden[] = {
    {"NoDots",
     {},
     {},
     {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {2, 1}},
     {{0, 1, 1}, {1, 3, 3}, {3, 2, 2}, {2, 0, 0}, {0, 1, 2}, {2, 1, 3}}},
    {"OneDot",
     {{160, 120}},
     {},
     {{1, 2}, {2, 4}, {4, 3}, {3, 1}, {1, 0}, {0, 2}, {3, 0}, {4, 0}},
     {{1, 2, 2}, {2, 4, 4}, {4, 3, 3}, {3, 1, 1}, {1, 2, 0}, {1, 0, 3}, {3, 0, 4}, {4, 0, 2}}},
    {"TwoDotsWithALine",
     {{100, 120}, {220, 120}},
     {{0, 1}},
     {{0, 1}, {2, 3}, {3, 5}, {5, 4}, {4, 2}, {2, 0}, {0, 3}, {4, 0}, {5, 0}, {5, 1}, {3, 1}},
     {{2, 3, 3},
      {3, 5, 5},
      {5, 4, 4},
      {4, 2, 2},
      {2, 3, 0},
      {2, 0, 4},
      {4, 0, 5},
      {5, 0, 1},
      {5, 1, 3},
      {3, 1, 0}}},
    {"FourCocircularDots",
     {{100, 100}, {200, 100}, {100, 200}, {200, 200}},
     {},
     {},
     {{4, 5, 5},
      {5, 7, 7},
      {7, 6, 6},
      {6, 4, 4},
      {4, 5, 1},
      {4, 1, 0},
      {4, 0, 6},
      {6, 0, 2},
      {6, 2, 3},
      {6, 3, 7},
      {7, 3, 1},
      {7, 1, 5},
      {1, 3, 0},
      {0, 3, 2}}},
};

}  // namespace

TEST(MeshGolden, WorkedExamplesGiveTheirEdgesAndTrianglesInOrder) {
    for (const Golden& g : kGolden) {
        LayoutBuilder builder;
        Morph& morph = BuildHead(builder, g, false);
        if (!g.edges.empty()) {
            EXPECT_EQ(EdgePairs(morph.MeshEdges), g.edges) << g.name;
        }
        EXPECT_EQ(TriangleTriples(morph.MeshTriangles), g.triangles) << g.name;
        const MeshPointList& points = morph.Pictures[0].MeshPoints;
        ASSERT_EQ(points.size(), g.dots.size() + 4) << g.name;
        const size_t n = g.dots.size();
        // The corners come right after the dots, at -0.495 and at 319.495 across and 239.495 down.
        EXPECT_EQ(points[n].X, -0.495f);
        EXPECT_EQ(points[n].Y, -0.495f);
        EXPECT_EQ(points[n + 1].X, 319.495f);
        EXPECT_EQ(points[n + 3].Y, 239.495f);
        // The other picture's mesh never changes the triangles.
        const Triangles before = TriangleTriples(morph.MeshTriangles);
        morph.BuildMesh(1, NoLocation);
        EXPECT_EQ(TriangleTriples(morph.MeshTriangles), before) << g.name;
    }
}

// With corners hidden, each triangle touching a corner index is gone. Only the cocircular square
// keeps its last two triangles, which use dots alone, and edges and points hold dots alone.
TEST(MeshGolden, HiddenCornersKeepOnlyTrianglesAmongDots) {
    const Triangles expected[] = {{}, {}, {}, {{1, 3, 0}, {0, 3, 2}}};
    for (size_t c = 0; c < std::size(kGolden); ++c) {
        const Golden& g = kGolden[c];
        LayoutBuilder builder;
        Morph& morph = BuildHead(builder, g, true);
        EXPECT_EQ(TriangleTriples(morph.MeshTriangles), expected[c]) << g.name;
        for (const MeshEdge& e : morph.MeshEdges) {
            EXPECT_LT(e.V1, int(g.dots.size()));
            EXPECT_LT(e.V2, int(g.dots.size()));
        }
        EXPECT_EQ(morph.Pictures[0].MeshPoints.size(), g.dots.size()) << g.name;
    }
}

// The dot lies on the top border's line, which side 1 includes, and sees TL and TR at a straight
// angle. The first step therefore picks it, and entry 4, after the degenerate ones, is the flat
// triangle {1, 2, 0}.
TEST(Mesh, DotOnTheTopEdgeIsChosenFirstWithAFlatTriangle) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(160, -0.495f);
    Morph& morph = builder.CurrentMorph();
    morph.BuildMesh(0, NoLocation);
    ASSERT_GE(morph.MeshTriangles.size(), 5u);
    EXPECT_EQ(TriangleTriples(morph.MeshTriangles)[4], (std::array<int, 3>{1, 2, 0}));
}

TEST(Mesh, EdgeListSkipsLinesWithDotsOutOfRange) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(10, 10).AddDot(20, 20).AddLine(0, 1).AddLine(0, 7).AddLine(-1, 1);
    Morph& morph = builder.CurrentMorph();
    morph.BuildEdgeList();
    // Lines (0, 7) and (-1, 1) are dropped. The border edges of corners 2 to 5 follow the kept
    // line in the order TL-TR, TR-BR, BR-BL, BL-TL.
    EXPECT_EQ(EdgePairs(morph.MeshEdges), (Edges{{0, 1}, {2, 3}, {3, 5}, {5, 4}, {4, 2}}));
    morph.BuildMesh(0, NoLocation);  // must not read outside the point list
    EXPECT_FALSE(morph.MeshTriangles.empty());
}

TEST(Mesh, SegmentCrossing) {
    const MeshPointList points = {{0, 0, 0},  {10, 10, 0}, {0, 10, 0},
                                  {10, 0, 0}, {5, 5, 0},   {20, 0, 0}};
    const MeshEdgeList edges = {{2, 3, 0}};
    EXPECT_TRUE(SegmentCrossesEdges(points, edges, 0, 1));
    EXPECT_FALSE(SegmentCrossesEdges(points, edges, 0, 2));  // shares an end
    // Edge {2, 3} touches point 3, so it is skipped here whatever the geometry.
    EXPECT_FALSE(SegmentCrossesEdges(points, edges, 3, 5));  // collinear overlap
    // The pair test ignores order within the triangle, and the degenerate triple holds no 3 at
    // all.
    EXPECT_TRUE((MeshTriangle{1, 2, 3}).HasVertexPair(3, 1));
    EXPECT_FALSE((MeshTriangle{1, 2, 2}).HasVertexPair(1, 3));
}

// Three dots plus four corners give seven mesh points in every picture of both morphs and in the
// head's key frame. Triangles stay on the head only, and the rebuild marks the key frame's cached
// picture stale.
TEST(Mesh, LinkedMorphsShareTheHeadsTrianglesAndPointListLengths) {
    LayoutBuilder builder;
    builder.AddMorph().AddDot(50, 60).AddDot(150, 100).AddDot(250, 200).AddLine(0, 2);
    builder.AddKeyFrame(5000).AddKeyDot(60, 60).AddKeyDot(140, 100).AddKeyDot(240, 190);
    builder.AddMorph(MorphTypeLinked).AddDot(55, 65).AddDot(155, 105).AddDot(255, 205);
    Layout& layout = builder.layout();
    layout.morphs[1]->RebuildLinkGroupMeshes();
    const Morph& head = *layout.morphs[0];
    const Morph& linked = *layout.morphs[1];
    EXPECT_FALSE(head.MeshTriangles.empty());
    EXPECT_TRUE(linked.MeshTriangles.empty());
    for (const Morph* m : {&head, &linked})
        for (const MorphPicture& p : m->Pictures) EXPECT_EQ(p.MeshPoints.size(), 7u);
    EXPECT_EQ(head.KeyFrames.at(5000).MeshPoints.size(), 7u);
    EXPECT_EQ(head.KeyFrames.at(5000).CachedPictureStale, 1);
}

namespace {

// Jittered grids and scattered dots on thousandths, with rows and columns of equal
// coordinates, dots exactly or nearly on one line, twins, dots on the border, lines, and
// cocircular points.
MeshPointList RandomPoints(std::mt19937& rng, int dots, int kind) {
    // Kind 2, and any kind without a case, falls to the scattered default. The four corners are
    // appended last, in order TL, TR, BL, BR, where Triangulate and ExpectFastMatchesPlain expect
    // them.
    MeshPointList points;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto thousandth = [](double v) { return static_cast<float>(RoundToThousandth(v)); };
    // Grid cells: for 10 dots side is 3, so case 0 uses columns 320/3 wide and 10/3+1 = 4 rows 60
    // high, and each dot moves by up to 0.4 of a cell.
    const int side = std::max(1, int(std::sqrt(double(dots))));
    for (int i = 0; i < dots; ++i) {
        float x, y;
        switch (kind) {
            case 0:  // jittered grid
                x = thousandth((i % side + 0.5 + (unit(rng) - 0.5) * 0.8) * 320.0 / side);
                y = thousandth((i / side + 0.5 + (unit(rng) - 0.5) * 0.8) * 240.0 /
                               (dots / side + 1));
                break;
            case 1:  // exact grid: many ties
                x = float((i % side) * 20 + 40);
                y = float((i / side) * 20 + 30);
                break;
            case 3: {  // on a few slanted rows: nearly collinear after rounding
                const double t = unit(rng) * 300 + 5;
                const int row = i % 4;
                x = thousandth(t);
                y = thousandth(20 + row * 55 + t * (0.1 + 0.07 * row));
                break;
            }
            case 4: {  // stacks: many dots on a few positions, some on the border
                const int stack = i % 3;
                // Stack 2 sits on the left border at the corners' X, and every eleventh dot leaves
                // its stack for a random X.
                x = stack == 2 ? -0.495f : float(40 + stack * 97.25);
                y = float(60 + stack * 41.5);
                if (i % 11 == 10) x = thousandth(unit(rng) * 320 - 0.495);
                break;
            }
            case 5:  // one row and one column of exactly collinear dots
                if (i % 2 == 0) {
                    x = thousandth(5 + unit(rng) * 310);
                    y = 120.0f;
                } else {
                    x = 160.0f;
                    y = thousandth(5 + unit(rng) * 230);
                }
                break;
            case 7: {  // exactly on one row, one column and one diagonal, with lines along
                const int line = i % 3;
                // t takes integer values from 5 to 233, so dots on different lines can share
                // coordinates exactly.
                const float t = float(5 + (i * 37) % 229);
                x = line == 0 ? t : line == 1 ? 200.0f : t + 40;
                y = line == 0 ? 60.0f : line == 1 ? t : t;
                break;
            }
            case 8: {  // on one slanted diagonal, rounded to thousandths: nearly collinear
                const double t = 5 + unit(rng) * 225;
                x = thousandth(t * 1.25);
                y = thousandth(t);
                break;
            }
            case 6:  // a cluster far smaller than a grid cell in the middle of the frame
                x = thousandth(159.5 + unit(rng));
                y = thousandth(119.5 + unit(rng));
                break;
            default:  // scattered, some on the border and some twins
                x = thousandth(unit(rng) * 320 - 0.495);
                y = thousandth(unit(rng) * 240 - 0.495);
                if (i % 7 == 3) y = -0.495f;
                if (i % 11 == 5) x = 319.495f;
                // A twin copies dot i/2, which is always an earlier one. Every fifth dot from
                // index 1 then takes the previous dot's Y, which puts it on a shared row.
                if (i % 13 == 4 && !points.empty()) {
                    x = points[i / 2].X;
                    y = points[i / 2].Y;
                }
                if (i % 5 == 1 && !points.empty()) y = points.back().Y;
                break;
        }
        points.push_back({x, y, 0});
    }
    points.push_back({-0.495f, -0.495f, 0});
    points.push_back({319.495f, -0.495f, 0});
    points.push_back({-0.495f, 239.495f, 0});
    points.push_back({319.495f, 239.495f, 0});
    return points;
}

// Fixed lines join dots only, never corners; equal ends are dropped, while repeats and reversed
// pairs may stay.
MeshEdgeList RandomLines(std::mt19937& rng, int dots, int count) {
    MeshEdgeList edges;
    if (dots < 2) return edges;
    std::uniform_int_distribution<int> pick(0, dots - 1);
    for (int i = 0; i < count; ++i) {
        const int a = pick(rng);
        const int b = pick(rng);
        if (a != b) edges.push_back({a, b, 0});
    }
    return edges;
}

// Adds the frame's border edges between the four corner points that follow the n dots, then
// expects the fast form to give the plain form's edges and triangles.
void ExpectFastMatchesPlain(const MeshPointList& points, MeshEdgeList edges, int n,
                            const std::string& label) {
    // Appends the border in the order BuildEdgeList produces.
    for (MeshEdge e : {MeshEdge{n, n + 1, 0}, MeshEdge{n + 1, n + 3, 0}, MeshEdge{n + 3, n + 2, 0},
                       MeshEdge{n + 2, n, 0}})
        edges.push_back(e);
    // Both forms start from equal copies, and their appended edges and triangles are compared in
    // order, edges first.
    MeshEdgeList fastEdges = edges, plainEdges = edges;
    MeshTriangleList fastTriangles, plainTriangles;
    TriangulateMesh(points, fastEdges, fastTriangles);
    plain::Triangulate(points, plainEdges, plainTriangles);
    ASSERT_EQ(EdgePairs(fastEdges), EdgePairs(plainEdges)) << label;
    ASSERT_EQ(TriangleTriples(fastTriangles), TriangleTriples(plainTriangles)) << label;
}

}  // namespace

TEST(Mesh, FastTriangulationMatchesThePlainFormOnRandomLayouts) {
    // The seed is fixed, so every run draws the same layouts.
    std::mt19937 rng(12345);
    for (int round = 0; round < 90; ++round) {
        // round % 9 covers kinds 0 to 8 ten times each, dots run from 5 to 114, and every fifth
        // round has no lines. Round 20, for example, gives kind 2, the scattered default, with 35
        // dots and no lines.
        const int kind = round % 9;
        const int dots = 5 + (round * 7) % 110;
        const MeshPointList points = RandomPoints(rng, dots, kind);
        const MeshEdgeList lines = RandomLines(rng, dots, round % 5 == 0 ? 0 : 6);
        ASSERT_NO_FATAL_FAILURE(
            ExpectFastMatchesPlain(points, lines, dots, "round " + std::to_string(round)));
    }
}

TEST(Mesh, FastTriangulationMatchesThePlainFormOnDotsInALine) {
    // Rows, columns and diagonals long enough for the fast form to leave its nearby search,
    // with lines along them and across.
    for (int kind = 0; kind < 5; ++kind) {
        MeshPointList points;
        const int dots = 180;
        for (int i = 0; i < dots; ++i) {
            // t runs from 3 to just under 232 in steps of about 1.28, rounded to thousandths.
            const float t = static_cast<float>(RoundToThousandth(3 + 230.0 * i / dots));
            switch (kind) {
                // The cases are a row, a column, the diagonal y = x - 40, a slant left nearly on a
                // line by rounding, and the antidiagonal y = 275 - x.
                case 0:
                    points.push_back({t + 40, 120.0f, 0});
                    break;
                case 1:
                    points.push_back({200.0f, t, 0});
                    break;
                case 2:
                    points.push_back({t + 40, t, 0});
                    break;
                case 3:
                    points.push_back({static_cast<float>(RoundToThousandth(t * 1.3)), t, 0});
                    break;
                default:
                    points.push_back({t + 40, 235 - t, 0});
                    break;
            }
        }
        const int n = dots;
        for (MeshPoint corner : {MeshPoint{-0.495f, -0.495f, 0}, MeshPoint{319.495f, -0.495f, 0},
                                 MeshPoint{-0.495f, 239.495f, 0}, MeshPoint{319.495f, 239.495f, 0}})
            points.push_back(corner);
        // All line ends index dots below 180, and {50, 120} and {170, 60} span many dots along the
        // line.
        ASSERT_NO_FATAL_FAILURE(
            ExpectFastMatchesPlain(points, {{3, 9, 0}, {20, 21, 0}, {50, 120, 0}, {170, 60, 0}}, n,
                                   "kind " + std::to_string(kind)));
    }
}
