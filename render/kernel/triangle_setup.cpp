// The constants of each triangle of a frame, worked out once before any row is drawn.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

namespace {

// Vertices farther out than this are pulled in, so that every integer expression of the
// set-up stays in range.
constexpr int VertexLimit = 1 << 26;

// Clamps to plus or minus 2^26, so a difference of two clamped coordinates fits in 2^27 and a
// product of two differences fits in 2^54, well inside int64; for example 100,000,000 becomes
// 67,108,864.
int LimitVertex(int v) {
    return std::clamp(v, -VertexLimit, VertexLimit);
}

}  // namespace

// Finds a triangle's row range without the full set-up: false for a point index out of range or no
// rows left after clipping. The formulas match SetUpTriangle's firstRow and lastRow, since sorting
// there puts the smallest row in Y[0] and the largest in Y[2].
bool TriangleRows(const MeshKernelInput& input, int index, int blockHeight, int& firstRow,
                  int& lastRow) {
    // Sentinels that the first vertex always replaces.
    int top = INT32_MAX, bottom = INT32_MIN;
    for (int k = 0; k < 3; ++k) {
        const int p = input.triangles[3 * index + k];
        // An index out of range rejects the triangle before any vertex is read.
        if (p < 0 || p >= input.pointCount) return false;
        const int row = LimitVertex(input.vertices[2 * p + 1]);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    firstRow =
        std::max(CeilToMultiple(top, blockHeight), FloorToMultiple(input.clipTop, blockHeight));
    // The bottom clip is exclusive, so with clipBottom 240 a triangle reaching row 300 ends at row
    // 239.
    lastRow = std::min(bottom, input.clipBottom - 1);
    return firstRow <= lastRow;
}

// Sorts the corners by row and copies their positions, source coordinates and fades. It then
// derives the edge lines, the reciprocal of the doubled area and the per-column and per-row
// gradients of each source coordinate. Returns false on a bad index, near-zero area or no visible
// rows; tri may be partly written then.
bool SetUpTriangle(const MeshKernelInput& input, int index, int blockHeight, Triangle& tri) {
    int v[3] = {input.triangles[3 * index], input.triangles[3 * index + 1],
                input.triangles[3 * index + 2]};
    for (const int p : v)
        if (p < 0 || p >= input.pointCount) return false;
    // Each row read and clamped once, not again for every comparison: with ten thousand dots
    // set-up runs twenty thousand times a frame.
    int y[3];
    for (int k = 0; k < 3; ++k) y[k] = LimitVertex(input.vertices[2 * v[k] + 1]);
    // Three compare-exchanges, stable for equal rows.
    auto order = [&](int i, int j) {
        // v and y are swapped together so each row stays with its point.
        if (y[i] > y[j]) {
            std::swap(v[i], v[j]);
            std::swap(y[i], y[j]);
        }
    };
    // For rows {5, 1, 3}: (0,1) gives {1, 5, 3}, (1,2) gives {1, 3, 5}, and the last (0,1) leaves
    // it.
    order(0, 1);
    order(1, 2);
    order(0, 1);
    // A missing source gives zero coordinates, so its planes below come out all zero.
    const bool hasA = input.sourceA != nullptr, hasB = input.sourceB != nullptr;
    const bool hasFades = input.fades != nullptr;
    for (int k = 0; k < 3; ++k) {
        const int p = v[k];
        tri.X[k] = LimitVertex(input.vertices[2 * p]);
        tri.Y[k] = y[k];
        tri.ax[k] = hasA ? input.sourceA[2 * p] : 0.0f;
        tri.ay[k] = hasA ? input.sourceA[2 * p + 1] : 0.0f;
        tri.bx[k] = hasB ? input.sourceB[2 * p] : 0.0f;
        tri.by[k] = hasB ? input.sourceB[2 * p + 1] : 0.0f;
        // Only points below dotCount are dots, and only when fades are given; other corners get
        // fade 0.
        tri.isDot[k] = p < input.dotCount && hasFades;
        tri.fade[k] = tri.isDot[k] ? input.fades[p] : 0.0f;
    }
    // Twice the signed area, from the cross product of the edges leaving corner 0. Y = {0, 0, 3}
    // with X = {0, 4, 0} gives 4 x 3 - 0 x 0 = 12.
    const int64_t d = static_cast<int64_t>(tri.X[1] - tri.X[0]) * (tri.Y[2] - tri.Y[0]) -
                      static_cast<int64_t>(tri.X[2] - tri.X[0]) * (tri.Y[1] - tri.Y[0]);
    if (d >= -1 && d <= 1) return false;
    tri.r = 1.0f / static_cast<float>(d);
    const float x0 = static_cast<float>(tri.X[0]), x1 = static_cast<float>(tri.X[1]);
    const float y0 = static_cast<float>(tri.Y[0]), y1 = static_cast<float>(tri.Y[1]);
    if (tri.Y[2] == tri.Y[0]) {
        tri.slopeLong = 0.0f;
        tri.interceptLong = x1;
        tri.middleLeft = false;
    } else {
        // The long edge from corner 0 to corner 2 as x = slope x row + intercept.
        tri.slopeLong =
            static_cast<float>(tri.X[2] - tri.X[0]) / static_cast<float>(tri.Y[2] - tri.Y[0]);
        tri.interceptLong = x0 - y0 * tri.slopeLong;
        // Tells which side of the long edge the two short edges lie on. With Y = {0, 2, 4} and X =
        // {0, 5, 0}, the long edge is x = 0 and 5 < 0 is false.
        tri.middleLeft = x1 < tri.slopeLong * y1 + tri.interceptLong;
    }
    // A flat edge spans no rows between its ends, so a zero slope with x1 is enough.
    if (tri.Y[1] == tri.Y[0]) {
        tri.slope01 = 0.0f;
        tri.intercept01 = x1;
    } else {
        tri.slope01 =
            static_cast<float>(tri.X[1] - tri.X[0]) / static_cast<float>(tri.Y[1] - tri.Y[0]);
        tri.intercept01 = x0 - y0 * tri.slope01;
    }
    if (tri.Y[2] == tri.Y[1]) {
        tri.slope12 = 0.0f;
        tri.intercept12 = x1;
    } else {
        tri.slope12 =
            static_cast<float>(tri.X[2] - tri.X[1]) / static_cast<float>(tri.Y[2] - tri.Y[1]);
        tri.intercept12 = x1 - y1 * tri.slope12;
    }
    tri.dotCount = tri.isDot[0] + tri.isDot[1] + tri.isDot[2];
    double fadeSum = 0.0;
    for (int k = 0; k < 3; ++k)
        if (tri.isDot[k]) fadeSum += static_cast<double>(tri.fade[k]);
    // Mean of the dot corners' fades; it stands in for the fade of non-dot corners when blending.
    tri.meanFade = tri.dotCount > 0 ? fadeSum / tri.dotCount : 0.0;
    const float* corners[4] = {tri.ax, tri.ay, tri.bx, tri.by};
    const float dx1 = x1 - x0, dy1 = y1 - y0;
    const float dx2 = static_cast<float>(tri.X[2]) - x0;
    const float dy2 = static_cast<float>(tri.Y[2]) - y0;
    // Each of ax, ay, bx, by becomes value at corner 0, change per column and change per row,
    // solved from the two edges by Cramer's rule with tri.r.
    for (int k = 0; k < 4; ++k) {
        const float* p = corners[k];
        const float dp1 = p[1] - p[0], dp2 = p[2] - p[0];
        tri.plane[k][0] = p[0];
        tri.plane[k][1] = (dp1 * dy2 - dp2 * dy1) * tri.r;
        tri.plane[k][2] = (dx1 * dp2 - dx2 * dp1) * tri.r;
    }
    // Marks the source rows of A (plane 1) and B (plane 3) as moving at least one row per 15
    // columns. A slope of 0.07 gives 1.05 and is steep; 0.06 gives 0.9 and is not.
    tri.steep[0] = std::abs(tri.plane[1][1]) * 15.0f >= 1.0f;
    tri.steep[1] = std::abs(tri.plane[3][1]) * 15.0f >= 1.0f;
    tri.firstRow = std::max(CeilToMultiple(tri.Y[0], blockHeight),
                            FloorToMultiple(input.clipTop, blockHeight));
    tri.lastRow = std::min(tri.Y[2], input.clipBottom - 1);
    return tri.firstRow <= tri.lastRow;
}

std::vector<Triangle> SetUpTriangles(const MeshKernelInput& input) {
    std::vector<Triangle> triangles;
    if (input.triangles == nullptr || input.vertices == nullptr || input.triangleCount <= 0)
        return triangles;
    triangles.reserve(static_cast<size_t>(input.triangleCount));
    const int blockHeight = BlockHeight(input.options.speed);
    for (int i = 0; i < input.triangleCount; ++i)
        if (!SetUpTriangle(input, i, blockHeight, triangles.emplace_back())) triangles.pop_back();
    return triangles;
}

}  // namespace mesh_kernel
