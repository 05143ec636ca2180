#pragma once

// What the rasteriser paths share: per-triangle constants and the scalar per-pixel
// formulas. The vector siblings repeat these operations in the same order and precision,
// so every path gives the same bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/cpu/cpu_features.h"
#include "render/kernel/mesh_kernel.h"

namespace mesh_kernel {

// Constants of one triangle, with its vertices ordered by output row.
struct Triangle {
    int X[3], Y[3];
    float ax[3], ay[3], bx[3], by[3];
    float slopeLong, interceptLong;
    float slope01, intercept01;
    float slope12, intercept12;
    bool middleLeft;
    float r;  // 1 / D
    // Blend: dots among the vertices (0 none: b = t), their fades, mean fade for corners.
    int dotCount;
    bool isDot[3];
    float fade[3];
    double meanFade;
    // First and last sample rows inside the clip (the first a multiple of the block height).
    int firstRow, lastRow;
    // Source positions as a plane over the output, for asking the cache for pixels ahead:
    // picture A's x, y, then picture B's, each at the first vertex and per column and row.
    float plane[4][3];
    // Whether sixteen neighbouring points of a row cross rows of picture A, of picture B.
    bool steep[2];
};

// Whether storage of `capacity` triangles kept from frame to frame is to be made anew for
// `needed`: when too small, or much too large, so that one huge mesh does not hold its memory
// for as long as the program runs.
inline bool Refit(size_t capacity, size_t needed) {
    return needed > capacity || (capacity > 4 * needed && capacity > 4096);
}

struct Context {
    const MeshKernelInput* input;
    uint32_t background;  // alpha 0
    int blockWidth, blockHeight;
};

// Builds the constants of triangle `index` of the input into tri, every field; false when it is
// not drawn (an index out of range, |D| <= 1, or no sample row inside the clip).
bool SetUpTriangle(const MeshKernelInput& input, int index, int blockHeight, Triangle& tri);

// The first and last sample rows inside the clip of triangle `index` of the input, as
// SetUpTriangle finds them; false when it has none or an index is out of range.
bool TriangleRows(const MeshKernelInput& input, int index, int blockHeight, int& firstRow,
                  int& lastRow);

// The constants of every triangle that is drawn, in list order.
std::vector<Triangle> SetUpTriangles(const MeshKernelInput& input);

// A blended channel truncated toward zero and brought into 0..255 (not wrapped): at the
// ends of a span the weights can leave 0..1 a little.
inline int ChannelFromDouble(double v) {
    v = v > 0.0 ? v : 0.0;
    v = v < 255.0 ? v : 255.0;
    return static_cast<int>(v);
}

inline float ClampCoordinate(float v, float max) {
    v = v > 0.0f ? v : 0.0f;
    return v < max ? v : max;
}

inline double BlendFactor(const Triangle& tri, float w0, float w1, float w2, double t) {
    if (tri.dotCount == 3)
        return static_cast<double>(w0) * tri.fade[0] + static_cast<double>(w1) * tri.fade[1] +
               static_cast<double>(w2) * tri.fade[2];
    if (tri.dotCount == 0) return t;
    const float w[3] = {w0, w1, w2};
    double b = 0.0;
    double k = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (tri.isDot[i])
            b += static_cast<double>(w[i]) * tri.fade[i];
        else
            k += static_cast<double>(w[i]);
    }
    return b + tri.meanFade * k;
}

// Bilinear sample as the four cases read it; the fourth byte is interpolated only with alpha.
template <bool Alpha>
inline uint32_t SampleBilinear(const KernelPicture& pic, float sx, float sy) {
    const float fxFloor = std::floor(sx);
    const float fyFloor = std::floor(sy);
    const int ix = static_cast<int>(fxFloor);
    const int iy = static_cast<int>(fyFloor);
    const float fx = sx - fxFloor;
    const float fy = sy - fyFloor;
    const int w = pic.width;
    const uint32_t* row0 = pic.pixels + static_cast<int64_t>(iy) * w;
    const bool lastColumn = ix + 1 >= w;
    const bool lastRow = iy + 1 >= pic.height;
    uint32_t result = 0;
    for (int shift = 0; shift <= (Alpha ? 24 : 16); shift += 8) {
        auto ch = [&](const uint32_t* row, int column) {
            return static_cast<float>(static_cast<int>(row[column] >> shift & 0xFF));
        };
        float v;
        if (!lastColumn && !lastRow) {
            const uint32_t* row1 = row0 + w;
            v = (ch(row1, ix + 1) * fx + ch(row1, ix) * (1.0f - fx)) * fy +
                (ch(row0, ix + 1) * fx + ch(row0, ix) * (1.0f - fx)) * (1.0f - fy);
        } else if (!lastColumn) {
            v = ch(row0, ix + 1) * fx + ch(row0, ix) * (1.0f - fx);
        } else if (!lastRow) {
            v = ch(row0 + w, ix) * fy + ch(row0, ix) * (1.0f - fy);
        } else {
            v = ch(row0, ix);
        }
        // Convex weights of values 0..255: the sum stays within 0..255.99.
        result |= static_cast<uint32_t>(static_cast<int>(v)) << shift;
    }
    return result;
}

inline uint32_t SampleNearest(const KernelPicture& pic, float sx, float sy) {
    const int ix = static_cast<int>(std::floor(sx + 0.5f));
    const int iy = static_cast<int>(std::floor(sy + 0.5f));
    return pic.pixels[static_cast<int64_t>(iy) * pic.width + ix];
}

// Colour of one side at the weights: a sample when the side is drawn and has a bitmap,
// else the background (alpha 0).
template <bool Alpha, bool Bilinear>
inline uint32_t SideColour(const Context& cx, const KernelPicture& pic, const float* px,
                           const float* py, float w0, float w1, float w2) {
    if (!pic.draw || pic.pixels == nullptr) return cx.background;
    float sx = w2 * px[2] + w1 * px[1] + w0 * px[0];
    float sy = w2 * py[2] + w1 * py[1] + w0 * py[0];
    sx = ClampCoordinate(sx, static_cast<float>(pic.width - 1));
    sy = ClampCoordinate(sy, static_cast<float>(pic.height - 1));
    if (Bilinear) return SampleBilinear<Alpha>(pic, sx, sy);
    return SampleNearest(pic, sx, sy);
}

// One output pixel of a triangle at (x, y); q are the row factors (Yi - y) x r.
template <bool Alpha, bool Bilinear, bool Warp>
inline uint32_t ShadePixel(const Context& cx, const Triangle& tri, float q0, float q1, float q2,
                           int x) {
    const MeshKernelInput& in = *cx.input;
    const float d0 = static_cast<float>(tri.X[0] - x);
    const float d1 = static_cast<float>(tri.X[1] - x);
    const float d2 = static_cast<float>(tri.X[2] - x);
    const float w0 = q2 * d1 - q1 * d2;
    const float w1 = q0 * d2 - q2 * d0;
    const float w2 = q1 * d0 - q0 * d1;
    const int threshold = in.options.alphaThreshold;
    if (Warp) {
        uint32_t colour;
        if (in.pictureA.draw)
            colour = SideColour<Alpha, Bilinear>(cx, in.pictureA, tri.ax, tri.ay, w0, w1, w2);
        else if (in.pictureB.draw)
            colour = SideColour<Alpha, Bilinear>(cx, in.pictureB, tri.bx, tri.by, w0, w1, w2);
        else
            colour = cx.background;
        if (Alpha && static_cast<int>(colour >> 24) < threshold) return cx.background;
        return colour;
    }
    const uint32_t a = SideColour<Alpha, Bilinear>(cx, in.pictureA, tri.ax, tri.ay, w0, w1, w2);
    const uint32_t b = SideColour<Alpha, Bilinear>(cx, in.pictureB, tri.bx, tri.by, w0, w1, w2);
    const double blend = BlendFactor(tri, w0, w1, w2, in.t);
    const double rest = 1.0 - blend;
    auto mix = [&](int shift) {
        const double ca = static_cast<double>(static_cast<int>(a >> shift & 0xFF));
        const double cb = static_cast<double>(static_cast<int>(b >> shift & 0xFF));
        return ChannelFromDouble(cb * blend + ca * rest);
    };
    uint32_t result = 0;
    if (Alpha) {
        const int alpha = mix(24);
        if (alpha < threshold) return cx.background;
        result = static_cast<uint32_t>(alpha) << 24;
    }
    return result | static_cast<uint32_t>(mix(16)) << 16 | static_cast<uint32_t>(mix(8)) << 8 |
           static_cast<uint32_t>(mix(0));
}

// x of an edge at row y, truncated toward zero.
inline int EdgeX(float slope, float intercept, int y) {
    const float v = slope * static_cast<float>(y) + intercept;
    if (!(v > -2147483520.0f)) return INT32_MIN;
    if (v >= 2147483520.0f) return INT32_MAX;
    return static_cast<int>(v);
}

// A block height of one, the usual one, takes no division: set-up runs these for every triangle.
inline int FloorToMultiple(int v, int m) {
    if (m == 1) return v;
    const int rem = v % m;
    return rem < 0 ? v - rem - m : v - rem;
}

// v + (m - v rem m) rem m with a remainder that keeps the sign of v.
inline int CeilToMultiple(int v, int m) {
    if (m == 1) return v;
    return v + (m - v % m) % m;
}

// Sample rows ahead whose source pixels are asked of the cache before they are drawn. Rows of
// the output do not follow rows of the pictures: where a triangle is turned or stretched, its
// sample points run across the pictures' rows, and the processor's own prefetching, which
// follows runs of neighbouring addresses, misses most of them (a frame of a real layout drew
// half as fast as one of a grid whose triangles keep rows). Asked for early, they are in the
// cache when drawn.
constexpr int PrefetchRowsAhead = 3;

// Vector sibling of one row of sample points: shades `count` points x = x0 + k x step
// into out. Returns how many it did (a multiple of its width); the rest is left to the
// caller. Null when the processor lacks the instructions.
using VectorRowFn = int (*)(const Context& cx, const Triangle& tri, float q0, float q1, float q2,
                            int x0, int step, int count, uint32_t* out);

// Spans of one sample row (no blocks), shaded together by a vector sibling so that its lanes
// run on across span ends: with many dots most spans are a vector or two long, and drawn one
// by one they left lanes idle and repeated the per-triangle set-up per vector. The spans lie
// apart, in column order, and the points of each lie after those of the one before in the
// working arrays, so that whole vectors written past a span's end are overwritten by the next
// span's points.
struct SpanBatch {
    // Sample points a batch holds; its working arrays stay in the first-level cache.
    static constexpr int Capacity = 512;
    // Entries per working array: two whole vectors may run past the last point (the second pass
    // reads a vector ahead).
    static constexpr int Stride = Capacity + 32;
    struct Entry {
        const Triangle* tri;
        int left;   // first column
        int count;  // sample points, at most Capacity
        int at;     // where its points lie in the working arrays
    };
    // The first `used` of them; room for a batch of one-point spans, so that adding one needs no
    // check of the room.
    std::vector<Entry> spans = std::vector<Entry>(Capacity);
    int used = 0;
    // Where the sibling asks for it (splitShort), spans of at most ShortSpan points go to a list
    // of their own, which it shades half a vector at a time after the others: with many dots half
    // the spans are that short, and a whole vector each left most of its lanes idle. Chosen per
    // span as the row goes, shading them in the same loop sent a branch astray at every other
    // span. The spans of either list lie in column order.
    static constexpr int ShortSpan = 8;
    bool splitShort = false;
    std::vector<Entry> shortSpans = std::vector<Entry>(Capacity);
    int shortUsed = 0;
    int points = 0;  // their sample points together
    // Touching spans make runs, whose points lie one after another as on the row and are copied
    // together: the first `runCount`, and an open one from column openLeft and point openAt. A run
    // ends only at a gap in the row or where the batch fills, so the spans are added with no
    // check of whether they touch (laying them out in runs span by span weighed on frames of many
    // dots).
    struct Run {
        int left, count, at;
    };
    std::vector<Run> runs = std::vector<Run>(Capacity);
    int runCount = 0;
    int openLeft = 0, openAt = 0;
    // Starts a run at column left, with the next span added.
    void OpenRun(int left) {
        openLeft = left;
        openAt = points;
    }
    // Ends the open run at the points added so far.
    void CloseRun() {
        if (points > openAt)
            runs[static_cast<size_t>(runCount++)] = Run{openLeft, points - openAt, openAt};
        openAt = points;
    }
    // Whether the spans' source pixels PrefetchRowsAhead rows on are asked for: not where
    // those rows are drawn on another thread, or not at all.
    bool prefetch = false;
    // x, y in picture A; x, y in picture B
    std::vector<float> positions = std::vector<float>(4 * Stride);
    std::vector<double> blends = std::vector<double>(Stride);
    std::vector<uint32_t> colours = std::vector<uint32_t>(Stride);
};

// Draws the batch's spans onto `line` (the output row of sample row y).
using VectorBatchFn = void (*)(const Context& cx, int y, SpanBatch& batch, uint32_t* line);

// The edges and rows of the triangles reaching a band, in list order, one array per field, so
// that a vector sibling finds a row's spans sixteen triangles at a time. The arrays run on to
// whole vectors of sixteen, the lanes past the triangles on no row.
struct BandEdges {
    int count = 0;  // triangles
    std::vector<float> slopeLong, interceptLong, slope01, intercept01, slope12, intercept12;
    std::vector<int> middleRow, middleLeft, firstRow, lastRow;
};

// Spans of a sample row y (no blocks) found by a vector sibling: the index in the band's list,
// the first column and the count of each triangle with sample points on the row, in list order,
// each array with room for whole vectors of sixteen past the triangles. Returns how many.
using VectorSpansFn = int (*)(const BandEdges& edges, int y, int clipLeft, int clipRight,
                              int* index, int* left, int* count);

// The spans of a row (found in list order) as pieces in column order: each column goes to the
// last span in list order that covers it, as when each triangle is drawn whole before the next.
struct RowSpans {
    const int* left;   // first column of each span
    const int* count;  // its columns
    int found;         // spans
    // Span i marks its columns base + i. Marks under base are left from earlier rows and stand for
    // no span: clearing every column after each row cost a store per sixteen columns, and the
    // stores held up the next row's marks.
    int base;
};
// Where a row's pieces lie: owners holds one entry per clip column (clip-relative) and twenty-four
// more, each under base. Writes each piece's first clip-relative column to start, and the span it
// belongs to (NoOwner for columns no span covers) to owner, in column order; start[pieces] is the
// clip width. Both with room for the clip width and seventeen more. Returns the pieces.
constexpr int NoOwner = -1;
using VectorPiecesFn = int (*)(RowSpans spans, int clipLeft, int width, int* owners, int* start,
                               int* owner);
int RowPieces(RowSpans spans, int clipLeft, int width, int* owners, int* start, int* owner);

VectorRowFn SelectAvx2Row(bool alpha, bool bilinear, bool warp);
VectorRowFn SelectAvx512Row(bool alpha, bool bilinear, bool warp);
// Null for nearest sampling: a nearest sample is one read, and with eight lanes storing and
// loading the positions again cost more than the batch saved (a frame of 139 dots drew 4 to
// 8 % slower; bilinear frames drew 10 % faster, and 18 % with a thousand dots).
VectorBatchFn SelectAvx2Batch(bool alpha, bool bilinear, bool warp);
VectorBatchFn SelectAvx512Batch(bool alpha, bool bilinear, bool warp);
VectorSpansFn SelectAvx2Spans();
VectorPiecesFn SelectAvx2Pieces();
VectorSpansFn SelectAvx512Spans();
VectorPiecesFn SelectAvx512Pieces();

}  // namespace mesh_kernel
