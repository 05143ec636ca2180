#pragma once

#include <vector>

// A point of a picture's or key frame's mesh, in that frame's pixels. Flags are display state
// of the picture view, 0 whenever the list is rebuilt.
struct MeshPoint {
    float X = 0.0f;
    float Y = 0.0f;
    int Flags = 0;

    bool operator==(const MeshPoint&) const = default;
};

// Two indices into a mesh point list.
struct MeshEdge {
    int V1 = 0;
    int V2 = 0;
    int Flags = 0;

    bool operator==(const MeshEdge&) const = default;
};

// Three indices into a mesh point list, in the order of creation; may be degenerate.
struct MeshTriangle {
    int A = 0;
    int B = 0;
    int C = 0;

    bool HasVertexPair(int p, int q) const {
        return (A == p && (B == q || C == q)) || (B == p && (A == q || C == q)) ||
               (C == p && (A == q || B == q));
    }
    bool operator==(const MeshTriangle&) const = default;
};

using MeshPointList = std::vector<MeshPoint>;
using MeshEdgeList = std::vector<MeshEdge>;
using MeshTriangleList = std::vector<MeshTriangle>;

// Triangulates the points (dots first, then the four frame corners TL, TR, BL, BR) along the
// fixed edges already in `edges`; appends the edges it adds and every triangle, the four
// degenerate border entries first. The order of edges and triangles is part of the result.
void TriangulateMesh(const MeshPointList& points, MeshEdgeList& edges, MeshTriangleList& triangles);

// One front step of the triangulation: finds triangles on side `side` of the edge (a, b) and
// continues along the new edges. Sides 0/1 are the half-planes on/above and on/below the line
// through a and b, 2/3 left and right of a vertical edge.
void TriangulateFromEdge(const MeshPointList& points, MeshEdgeList& edges,
                         MeshTriangleList& triangles, int a, int b, int side);

// Whether the segment from points[p] to points[q] properly crosses an edge that touches
// neither p nor q.
bool SegmentCrossesEdges(const MeshPointList& points, const MeshEdgeList& edges, int p, int q);
