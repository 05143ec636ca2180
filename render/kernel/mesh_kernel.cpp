#include "render/kernel/mesh_kernel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/kernel/frame_triangles.h"
#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

namespace {

using ScalarFn = uint32_t (*)(const Context&, const Triangle&, float, float, float, int);

ScalarFn SelectScalar(bool alpha, bool bilinear, bool warp) {
    const int key = (alpha ? 4 : 0) | (bilinear ? 2 : 0) | (warp ? 1 : 0);
    switch (key) {
        case 0:
            return ShadePixel<false, false, false>;
        case 1:
            return ShadePixel<false, false, true>;
        case 2:
            return ShadePixel<false, true, false>;
        case 3:
            return ShadePixel<false, true, true>;
        case 4:
            return ShadePixel<true, false, false>;
        case 5:
            return ShadePixel<true, false, true>;
        case 6:
            return ShadePixel<true, true, false>;
        default:
            return ShadePixel<true, true, true>;
    }
}

constexpr int BandRows = 16;

// The vector siblings in use: 16 lanes where available, 8 lanes for short spans (or alone).
struct VectorPaths {
    VectorRowFn wide = nullptr;
    VectorRowFn narrow = nullptr;
    VectorBatchFn batch = nullptr;    // short spans of a row together, without blocks
    VectorSpansFn spans = nullptr;    // a row's spans, without blocks; set only with a batch
    VectorPiecesFn pieces = nullptr;  // a row's pieces; set only with a batch
    bool splitShort = false;          // the batch takes short spans apart (SpanBatch)
};

struct Band {
    int top;     // first row
    int bottom;  // row after the last
    // Source pixels of rows from here on are not prefetched (drawn on another thread, or
    // not at all).
    int prefetchEnd;
    // Whether the first rows' source pixels are asked for before they are drawn: no band
    // drawn just before on this thread asked for them.
    bool warmUp;
};

// Sample points of one triangle on sample row y: x = left + k x block width, k < count.
struct Span {
    int left;
    int count;  // 0: nothing on this row
};

// The first entry of owners on a cache line.
int* OwnersStart(std::vector<int>& owners) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(owners.data());
    return owners.data() + ((64 - address % 64) % 64) / sizeof(int);
}

// Working lists of one thread.
struct Scratch {
    std::vector<uint32_t> samples;  // one row of block samples
    BandEdges edges;                // of the triangles reaching a band
    // Spans of one row the vector sibling found: index among the triangles, left, count.
    std::vector<int> spanIndex, spanLeft, spanCount;
    std::vector<uint8_t> marks;  // one per clip column: whether a span of the row covers it
    // From ownersStart, one per clip column and twenty-four after: which of the row's spans shades
    // it (see RowSpans).
    std::vector<int> owners;
    int* ownersStart = nullptr;               // column 0 in owners
    int ownerBase = 0;                        // the base of the next row's marks (see RowSpans)
    std::vector<int> pieceStart, pieceOwner;  // the row's pieces
    SpanBatch batch;
    // The triangles of the band being drawn, and where they were set up when this thread set
    // them up (default-initialised: set-up writes every field).
    std::vector<const Triangle*> band;
    std::unique_ptr<Triangle[]> bandTriangles;
    size_t bandCapacity = 0;

    // Sizes the lists for a frame whose sample rows hold samplesPerRow points, clip columns
    // marks, and whose bands reach at most bandMost triangles. Each thread keeps its own from
    // frame to frame, so that a frame allocates and faults in nothing: the lists only grow, and
    // the band's triangles are made anew only when much too small or too large (Refit).
    void Fit(size_t samplesPerRow, size_t clipColumns, size_t bandMost, bool batched,
             bool setUpBands) {
        auto grow = [](auto& list, size_t size, auto value) {
            if (list.size() < size) list.resize(size, value);
        };
        grow(samples, samplesPerRow, 0u);
        if (batched) {
            // Column 0 starts a cache line, so that vectors load whole lines.
            if (owners.size() < clipColumns + 48) {
                owners.assign(clipColumns + 48, NoOwner);
                ownerBase = 0;
            }
            ownersStart = OwnersStart(owners);
            grow(pieceStart, clipColumns + 17, 0);
            grow(pieceOwner, clipColumns + 17, 0);
            for (std::vector<int>* found : {&spanIndex, &spanLeft, &spanCount})
                grow(*found, bandMost + 16, 0);
        } else {
            grow(marks, clipColumns, uint8_t{0});
        }
        band.reserve(bandMost);
        if (setUpBands && Refit(bandCapacity, bandMost)) {
            bandTriangles.reset(new Triangle[bandMost]);
            bandCapacity = bandMost;
        }
    }
};

// The lists of the thread drawing: the calling thread's, or a helper's.
Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

Span RowSpan(const Context& cx, const Triangle& tri, int y) {
    const MeshKernelInput& in = *cx.input;
    const int bw = cx.blockWidth;
    const int xLong = EdgeX(tri.slopeLong, tri.interceptLong, y);
    const int xShort = y <= tri.Y[1] ? EdgeX(tri.slope01, tri.intercept01, y)
                                     : EdgeX(tri.slope12, tri.intercept12, y);
    int left = tri.middleLeft ? xShort : xLong;
    int right = tri.middleLeft ? xLong : xShort;
    right = std::min(right, in.clipRight - 1);
    if (left > right) return Span{0, 0};
    if (bw == 1) {
        // Without blocks no division: three per span were a few per cent of a frame of many small
        // triangles.
        left = std::max(left, in.clipLeft);
        return left > right ? Span{0, 0} : Span{left, right - left + 1};
    }
    left = std::max(CeilToMultiple(left, bw), FloorToMultiple(in.clipLeft, bw));
    if (left > right) return Span{0, 0};
    return Span{left, (right - left) / bw + 1};
}

// Draws a span of one triangle on sample row y (y between its first and last rows). With
// blocks the row's samples are written to rows y .. y + block height - 1.
void DrawSpan(const Context& cx, const Triangle& tri, int y, Span span, ScalarFn shade,
              const VectorPaths& vector, uint32_t* samples) {
    const MeshKernelInput& in = *cx.input;
    const int bw = cx.blockWidth;
    const int bh = cx.blockHeight;
    const bool blocks = bw > 1 || bh > 1;
    const float q0 = static_cast<float>(tri.Y[0] - y) * tri.r;
    const float q1 = static_cast<float>(tri.Y[1] - y) * tri.r;
    const float q2 = static_cast<float>(tri.Y[2] - y) * tri.r;
    const int left = span.left;
    const int count = span.count;
    uint32_t* out = blocks ? samples : in.buffer + static_cast<int64_t>(y) * in.pitch + left;
    int done = 0;
    if (vector.wide != nullptr && vector.narrow != nullptr) {
        // Whole groups of 16 on the wide path; a rest of up to 8 on the narrow one, so that
        // short spans and span ends waste fewer lanes.
        const int rest = count % 16;
        const int wide = rest <= 8 ? count - rest : count;
        if (wide > 0) done = vector.wide(cx, tri, q0, q1, q2, left, bw, wide, out);
        if (done < count)
            done +=
                vector.narrow(cx, tri, q0, q1, q2, left + done * bw, bw, count - done, out + done);
    } else if (VectorRowFn row = vector.wide != nullptr ? vector.wide : vector.narrow) {
        done = row(cx, tri, q0, q1, q2, left, bw, count, out);
    }
    for (int k = done; k < count; ++k) out[k] = shade(cx, tri, q0, q1, q2, left + k * bw);
    if (!blocks) return;
    const int rowEnd = std::min(y + bh, in.clipBottom);
    for (int row = std::max(y, in.clipTop); row < rowEnd; ++row) {
        uint32_t* line = in.buffer + static_cast<int64_t>(row) * in.pitch;
        for (int k = 0; k < count; ++k) {
            const int x = left + k * bw;
            const int columnEnd = std::min(x + bw, in.clipRight);
            for (int column = std::max(x, in.clipLeft); column < columnEnd; ++column)
                line[column] = out[k];
        }
    }
}

// Drawn span by span, spans of fewer sample points are not prefetched: they belong to small
// triangles, whose corner of the pictures the rows before have brought into the cache, and
// asking for it again cost more than it saved (at 1,000 dots a fifth of the frame went to it).
constexpr int MinPrefetchSpan = 32;

// Asks the cache for the line holding p. An asm statement: GCC takes a function that only
// prefetches with the builtin for one without effect and drops the calls to it.
inline void PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 0, 3);
#endif
}

// Asks for the source pixels one side reads on a span's columns: rows iy and iy + 1 along
// the straight path of the sample points from (sx[0], sy[0]) to (sx[1], sy[1]), clamped
// positions in the picture, a cache line at a time. Only a hint: nothing is read or written.
void PrefetchSide(const KernelPicture& pic, const float* sx, const float* sy, int count) {
    // A step of at most 16 pixels along a row (a cache line) and one row across, but no more
    // steps than sample points: a sliver spread over the picture reads only those.
    const float along = std::abs(sx[1] - sx[0]) / 16.0f, across = std::abs(sy[1] - sy[0]);
    const int steps = std::max(
        1, static_cast<int>(std::min(std::max(along, across) + 1.0f, static_cast<float>(count))));
    // Stepped in fixed point (16 fraction bits), from end to end; every step lies between the
    // two clamped ends, so inside the picture.
    constexpr float One = 65536.0f;
    const float inverse = One / static_cast<float>(steps);
    const int64_t stepX = static_cast<int64_t>((sx[1] - sx[0]) * inverse);
    const int64_t stepY = static_cast<int64_t>((sy[1] - sy[0]) * inverse);
    int64_t x = static_cast<int64_t>(sx[0] * One), y = static_cast<int64_t>(sy[0] * One);
    const int lastRow = pic.height - 1;
    for (int i = 0; i <= steps; ++i, x += stepX, y += stepY) {
        const int64_t iy = y >> 16;
        const uint32_t* row = pic.pixels + iy * pic.width + (x >> 16);
        PrefetchLine(row);
        if (iy < lastRow) PrefetchLine(row + pic.width);
    }
}

// The source pixels of a span PrefetchRowsAhead sample rows further on, from each side drawn.
// The ends' positions come from the triangle's planes: a hint needs no exact weights, and
// working them out span by span weighed on frames of many small triangles.
void PrefetchSpan(const Context& cx, const Triangle& tri, int y, Span span, int prefetchEnd) {
    const MeshKernelInput& in = *cx.input;
    if (span.count < MinPrefetchSpan) return;
    const int ahead = y + PrefetchRowsAhead * cx.blockHeight;
    if (ahead >= prefetchEnd) return;
    const bool sampleA = in.pictureA.draw && in.pictureA.pixels != nullptr;
    const bool sampleB =
        in.pictureB.draw && in.pictureB.pixels != nullptr && !(in.options.warp && in.pictureA.draw);
    if (!sampleA && !sampleB) return;
    const float dy = static_cast<float>(ahead - tri.Y[0]);
    const float dx[2] = {
        static_cast<float>(span.left - tri.X[0]),
        static_cast<float>(span.left + (span.count - 1) * cx.blockWidth - tri.X[0])};
    auto side = [&](const KernelPicture& pic, const float(*plane)[3]) {
        const float max[2] = {static_cast<float>(pic.width - 1),
                              static_cast<float>(pic.height - 1)};
        float s[2][2];  // x, y at the two ends
        for (int axis = 0; axis < 2; ++axis) {
            const float* p = plane[axis];
            const float base = p[0] + p[2] * dy;
            for (int e = 0; e < 2; ++e)
                s[axis][e] = ClampCoordinate(base + p[1] * dx[e], max[axis]);
        }
        PrefetchSide(pic, s[0], s[1], span.count);
    };
    if (sampleA) side(in.pictureA, tri.plane);
    if (sampleB) side(in.pictureB, tri.plane + 2);
}

void FlushBatch(const Context& cx, int y, const VectorPaths& vector, SpanBatch& batch) {
    batch.CloseRun();
    if (batch.used + batch.shortUsed > 0) {
        const MeshKernelInput& in = *cx.input;
        vector.batch(cx, y, batch, in.buffer + static_cast<int64_t>(y) * in.pitch);
    }
    batch.used = 0;
    batch.shortUsed = 0;
    batch.points = 0;
    batch.runCount = 0;
    batch.openAt = 0;
}

// Adds a span of the row y to the batch in parts, shading the batch each time it fills.
void AddInParts(const Context& cx, const Triangle& tri, int y, Span span, const VectorPaths& vector,
                SpanBatch& batch) {
    for (int done = 0; done < span.count;) {
        if (batch.points == SpanBatch::Capacity) {
            FlushBatch(cx, y, vector, batch);
            batch.OpenRun(span.left + done);
        }
        const int count = std::min(span.count - done, SpanBatch::Capacity - batch.points);
        batch.spans[static_cast<size_t>(batch.used++)] =
            SpanBatch::Entry{&tri, span.left + done, count, batch.points};
        batch.points += count;
        done += count;
    }
}

void DrawRow(const Context& cx, const Triangle& tri, int y, ScalarFn shade,
             const VectorPaths& vector, uint32_t* samples) {
    const Span span = RowSpan(cx, tri, y);
    if (span.count > 0) DrawSpan(cx, tri, y, span, shade, vector, samples);
}

// Background over columns [from, to) of the rows of sample row y.
void FillRows(const Context& cx, int y, int from, int to) {
    const MeshKernelInput& in = *cx.input;
    const int rowEnd = std::min(y + cx.blockHeight, in.clipBottom);
    for (int row = std::max(y, in.clipTop); row < rowEnd; ++row) {
        uint32_t* line = in.buffer + static_cast<int64_t>(row) * in.pitch;
        std::fill(line + from, line + to, cx.background);
    }
}

// Marks the clip columns the span writes: [left, left + count x block width) within the clip.
inline void MarkCovered(const Context& cx, Span span, std::vector<uint8_t>& marks) {
    const MeshKernelInput& in = *cx.input;
    const int from = std::max(span.left, in.clipLeft);
    const int to = static_cast<int>(std::min<int64_t>(
        span.left + static_cast<int64_t>(span.count) * cx.blockWidth, in.clipRight));
    if (from < to)
        std::memset(marks.data() + (from - in.clipLeft), 1, static_cast<size_t>(to - from));
}

// Background over the clip columns of the rows of sample row y that no span marked, and the
// marks cleared again. The columns are marked rather than the spans sorted: spans of two rows
// of triangles come interleaved, and sorting them took a tenth of a frame of a thousand dots.
void FillUnmarked(const Context& cx, int y, std::vector<uint8_t>& marks) {
    const MeshKernelInput& in = *cx.input;
    uint8_t* const mark = marks.data();
    const size_t width = static_cast<size_t>(in.clipRight - in.clipLeft);
    for (size_t next = 0; next < width;) {
        const void* gap = std::memchr(mark + next, 0, width - next);
        if (gap == nullptr) break;
        const size_t from = static_cast<size_t>(static_cast<const uint8_t*>(gap) - mark);
        size_t to = from + 1;
        while (to < width && mark[to] == 0) ++to;
        FillRows(cx, y, in.clipLeft + static_cast<int>(from), in.clipLeft + static_cast<int>(to));
        next = to;
    }
    std::memset(mark, 0, width);
}

// Calls draw(triangle, span) for each of the triangles that has sample points on sample row
// y, in list order.
template <typename Draw>
void ForEachSpan(const Context& cx, std::span<const Triangle* const> reaching, int y, Draw&& draw) {
    for (const Triangle* tri : reaching) {
        if (y < tri->firstRow || y > tri->lastRow) continue;
        const Span span = RowSpan(cx, *tri, y);
        if (span.count > 0) draw(*tri, span);
    }
}

// Copies the edges of the band's triangles for the vector sibling finding spans: with a
// thousand dots a row goes through well over a hundred triangles, and finding their spans one
// at a time was a few per cent of the frame.
void GatherEdges(std::span<const Triangle* const> reaching, BandEdges& edges) {
    const size_t count = reaching.size();
    const size_t whole = (count + 15) / 16 * 16;
    for (std::vector<float>* field : {&edges.slopeLong, &edges.interceptLong, &edges.slope01,
                                      &edges.intercept01, &edges.slope12, &edges.intercept12})
        field->resize(whole);
    for (std::vector<int>* field : {&edges.middleRow, &edges.middleLeft}) field->resize(whole);
    // Lanes past the triangles are on no row.
    edges.firstRow.assign(whole, INT32_MAX);
    edges.lastRow.assign(whole, INT32_MIN);
    for (size_t i = 0; i < count; ++i) {
        const Triangle& tri = *reaching[i];
        edges.slopeLong[i] = tri.slopeLong;
        edges.interceptLong[i] = tri.interceptLong;
        edges.slope01[i] = tri.slope01;
        edges.intercept01[i] = tri.intercept01;
        edges.slope12[i] = tri.slope12;
        edges.intercept12[i] = tri.intercept12;
        edges.middleRow[i] = tri.Y[1];
        edges.middleLeft[i] = tri.middleLeft;
        edges.firstRow[i] = tri.firstRow;
        edges.lastRow[i] = tri.lastRow;
    }
    edges.count = static_cast<int>(count);
}

// Finds the spans of sample row y (no blocks) in list order: the index in the band's list, the
// first column and the count of each, into the scratch lists. Returns how many.
int FindRowSpans(const Context& cx, std::span<const Triangle* const> reaching, int y,
                 const VectorPaths& vector, Scratch& scratch) {
    const MeshKernelInput& in = *cx.input;
    int* const index = scratch.spanIndex.data();
    int* const left = scratch.spanLeft.data();
    int* const count = scratch.spanCount.data();
    if (vector.spans != nullptr)
        return vector.spans(scratch.edges, y, in.clipLeft, in.clipRight, index, left, count);
    int found = 0;
    for (size_t i = 0; i < reaching.size(); ++i) {
        const Triangle& tri = *reaching[i];
        if (y < tri.firstRow || y > tri.lastRow) continue;
        const Span span = RowSpan(cx, tri, y);
        if (span.count == 0) continue;
        index[found] = static_cast<int>(i);
        left[found] = span.left;
        count[found] = span.count;
        ++found;
    }
    return found;
}

}  // namespace

int RowPieces(RowSpans spans, int clipLeft, int width, int* owners, int* start, int* owner) {
    for (int i = 0; i < spans.found; ++i)
        std::fill_n(owners + (spans.left[i] - clipLeft), spans.count[i], spans.base + i);
    int pieces = 0;
    int previous = NoOwner - 1;
    int c = 0;
#if defined(__SSE2__)
    // Four columns at a time, passing over those that keep the owner of the column before: a
    // few long spans cover most rows, and column by column the scan cost a tenth of the frame.
    const __m128i base = _mm_set1_epi32(spans.base);
    const __m128i none = _mm_set1_epi32(NoOwner);
    for (; c + 4 <= width; c += 4) {
        const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(owners + c));
        const __m128i stale = _mm_cmplt_epi32(marks, base);
        const __m128i current = _mm_or_si128(_mm_andnot_si128(stale, _mm_sub_epi32(marks, base)),
                                             _mm_and_si128(stale, none));
        const __m128i before =
            _mm_or_si128(_mm_slli_si128(current, 4), _mm_cvtsi32_si128(previous));
        int changes = ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(current, before))) & 0xF;
        alignas(16) int owned[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(owned), current);
        for (; changes != 0; changes &= changes - 1) {
            const int lane = __builtin_ctz(static_cast<unsigned>(changes));
            start[pieces] = c + lane;
            owner[pieces] = owned[lane];
            ++pieces;
        }
        previous = owned[3];
    }
#endif
    for (; c < width; ++c) {
        const int current = owners[c] < spans.base ? NoOwner : owners[c] - spans.base;
        if (current == previous) continue;
        start[pieces] = c;
        owner[pieces] = current;
        ++pieces;
        previous = current;
    }
    start[pieces] = width;
    return pieces;
}

namespace {

// Rows of at most this many spans are made into pieces from the spans' ends alone.
constexpr int SweptSpans = 64;

// RowPieces for a row of few spans (a sparse mesh's, most rows of a large triangle): from the
// spans' ends in column order, each piece going to the last span in list order that is open
// there. Marking and scanning every column cost as much for these rows as for a row of two
// hundred spans.
int SweepPieces(RowSpans spans, int clipLeft, int width, int* start, int* owner) {
    // Column, span, and whether the span ends there, in one key.
    uint64_t ends[2 * SweptSpans];
    int count = 0;
    for (int i = 0; i < spans.found; ++i) {
        const uint64_t first = static_cast<uint64_t>(spans.left[i] - clipLeft);
        ends[count++] = first << 8 | static_cast<uint64_t>(i) << 1;
        ends[count++] = (first + static_cast<uint64_t>(spans.count[i])) << 8 |
                        static_cast<uint64_t>(i) << 1 | 1u;
    }
    std::sort(ends, ends + count);
    uint64_t open = 0;  // bit i: span i covers the columns from here on
    int pieces = 1;
    start[0] = 0;
    owner[0] = NoOwner;
    for (int e = 0; e < count;) {
        const int column = static_cast<int>(ends[e] >> 8);
        if (column >= width) break;
        for (; e < count && static_cast<int>(ends[e] >> 8) == column; ++e) {
            const uint64_t bit = uint64_t{1} << (ends[e] >> 1 & 0x3F);
            open = (ends[e] & 1u) != 0 ? open & ~bit : open | bit;
        }
        const int who = open != 0 ? 63 - __builtin_clzll(open) : NoOwner;
        if (who == owner[pieces - 1]) continue;
        if (start[pieces - 1] == column) {
            // The piece before would be empty: it takes the new owner, or joins the one before.
            if (pieces >= 2 && owner[pieces - 2] == who)
                --pieces;
            else
                owner[pieces - 1] = who;
            continue;
        }
        start[pieces] = column;
        owner[pieces] = who;
        ++pieces;
    }
    start[pieces] = width;
    return pieces;
}

// The pieces of the row's `found` spans into the scratch lists: swept from the spans' ends, or
// marked and scanned column by column. Returns how many.
int FindPieces(int clipLeft, int width, int found, const VectorPaths& vector, Scratch& scratch) {
    int* const start = scratch.pieceStart.data();
    int* const owner = scratch.pieceOwner.data();
    RowSpans spans{scratch.spanLeft.data(), scratch.spanCount.data(), found, 0};
    if (found <= SweptSpans) return SweepPieces(spans, clipLeft, width, start, owner);
    // Marks left from earlier rows lie under the base; before it could overflow, they are cleared.
    if (scratch.ownerBase > INT32_MAX / 2 - found) {
        std::fill(scratch.owners.begin(), scratch.owners.end(), NoOwner);
        scratch.ownerBase = 0;
    }
    spans.base = scratch.ownerBase;
    scratch.ownerBase += found;
    int* const owners = scratch.ownersStart;
    return vector.pieces != nullptr ? vector.pieces(spans, clipLeft, width, owners, start, owner)
                                    : RowPieces(spans, clipLeft, width, owners, start, owner);
}

// Adds the row's pieces from p on to the batch while they fit, filling the gaps between them when
// the clip is to be filled, and returns the first piece not added. The counts are kept in locals:
// through the batch's fields, each entry stored might alias them and they were read again for
// every piece. With SplitShort a short span is written to both lists and counted in its own (no
// branch); else each piece is written once, to the one list (at eight lanes, the second copy of
// every entry, to a list never read, was a third of the entries' instructions).
template <bool SplitShort>
int AddPieces(const Context& cx, std::span<const Triangle* const> reaching, int y, const int* start,
              const int* owner, const int* index, int p, int pieces, SpanBatch& batch) {
    const MeshKernelInput& in = *cx.input;
    const bool fill = in.options.fillClip;
    SpanBatch::Entry* const entries = batch.spans.data();
    SpanBatch::Entry* const shortEntries = batch.shortSpans.data();
    int used = batch.used, shortUsed = batch.shortUsed, points = batch.points;
    for (; p < pieces; ++p) {
        const int from = start[p], count = start[p + 1] - from, who = owner[p];
        if (who == NoOwner) {
            if (fill) FillRows(cx, y, in.clipLeft + from, in.clipLeft + from + count);
            batch.points = points;
            batch.CloseRun();
            batch.OpenRun(in.clipLeft + from + count);
            continue;
        }
        if (points + count > SpanBatch::Capacity) break;
        const SpanBatch::Entry entry{reaching[static_cast<size_t>(index[who])], in.clipLeft + from,
                                     count, points};
        points += count;
        if (!SplitShort) {
            entries[used++] = entry;
            continue;
        }
        const bool isShort = count <= SpanBatch::ShortSpan;
        entries[used] = entry;
        shortEntries[shortUsed] = entry;
        used += !isShort;
        shortUsed += isShort;
    }
    batch.used = used;
    batch.shortUsed = shortUsed;
    batch.points = points;
    return p;
}

// Shades the row's spans (found in list order) through the batch, as pieces that lie apart in
// column order (RowPieces): neighbouring triangles share the columns of their edges, and sorting
// the spans and trimming their overlaps took a seventh of a frame of ten thousand dots. The
// columns no span covers get the background when the clip is to be filled.
void BatchRow(const Context& cx, std::span<const Triangle* const> reaching, int y, int found,
              const VectorPaths& vector, Scratch& scratch) {
    const MeshKernelInput& in = *cx.input;
    const int width = in.clipRight - in.clipLeft;
    const int* const start = scratch.pieceStart.data();
    const int* const owner = scratch.pieceOwner.data();
    const int pieces = FindPieces(in.clipLeft, width, found, vector, scratch);
    const int* const index = scratch.spanIndex.data();
    SpanBatch& batch = scratch.batch;
    if (pieces > 0) batch.OpenRun(in.clipLeft + start[0]);
    for (int p = 0; p < pieces;) {
        p = batch.splitShort
                ? AddPieces<true>(cx, reaching, y, start, owner, index, p, pieces, batch)
                : AddPieces<false>(cx, reaching, y, start, owner, index, p, pieces, batch);
        if (p == pieces) break;
        // Split where the batch fills (a batch needs no scalar shading).
        AddInParts(cx, *reaching[static_cast<size_t>(index[owner[p]])], y,
                   Span{in.clipLeft + start[p], start[p + 1] - start[p]}, vector, batch);
        ++p;
    }
    FlushBatch(cx, y, vector, batch);
}

// Asks for the source pixels of the band's first sample rows, which the rows before it would
// have asked for.
void WarmUp(const Context& cx, std::span<const Triangle* const> reaching, Band band,
            const VectorPaths& vector, Scratch& scratch) {
    const int end = std::min(band.top + PrefetchRowsAhead * cx.blockHeight, band.bottom);
    for (int y = band.top; y < end; y += cx.blockHeight) {
        const int ahead = y - PrefetchRowsAhead * cx.blockHeight;
        if (vector.spans == nullptr) {
            ForEachSpan(cx, reaching, y, [&](const Triangle& tri, Span span) {
                PrefetchSpan(cx, tri, ahead, span, band.prefetchEnd);
            });
            continue;
        }
        // The vector sibling finds the spans, as for drawing: with many small triangles, finding
        // them one by one here cost more than asking for their pixels spared.
        const int found = FindRowSpans(cx, reaching, y, vector, scratch);
        for (int i = 0; i < found; ++i)
            PrefetchSpan(cx, *reaching[static_cast<size_t>(scratch.spanIndex[i])], ahead,
                         Span{scratch.spanLeft[i], scratch.spanCount[i]}, band.prefetchEnd);
    }
}

// Draws the band row by row, each row across every triangle that reaches it in list order,
// so that the pictures and the output are read and written along their rows. A pixel still
// ends with the colour of the last triangle in list order that covers it, as when each
// triangle is drawn whole before the next. Band edges lie on multiples of the block height,
// so a sample row writes only rows of its own band. With the clip to be filled, only what no
// span covers gets the background.
void RenderBand(const Context& cx, std::span<const Triangle* const> reaching, Band band,
                ScalarFn shade, const VectorPaths& vector, Scratch& scratch) {
    const MeshKernelInput& in = *cx.input;
    if (vector.spans != nullptr) GatherEdges(reaching, scratch.edges);
    if (band.warmUp) WarmUp(cx, reaching, band, vector, scratch);
    // With the clip to be filled, the columns no span covers get the background: a batched row
    // fills the gaps between its pieces; spans drawn one by one mark their columns, and the
    // unmarked ones are filled once the row's spans are drawn.
    const bool fill = in.options.fillClip;
    scratch.batch.splitShort = vector.splitShort;
    for (int y = band.top; y < band.bottom; y += cx.blockHeight) {
        scratch.batch.prefetch = y + PrefetchRowsAhead * cx.blockHeight < band.prefetchEnd;
        if (vector.batch != nullptr) {
            // The batch asks for its points' pixels itself, from the positions it works out.
            BatchRow(cx, reaching, y, FindRowSpans(cx, reaching, y, vector, scratch), vector,
                     scratch);
            continue;
        }
        ForEachSpan(cx, reaching, y, [&](const Triangle& tri, Span span) {
            if (fill) MarkCovered(cx, span, scratch.marks);
            PrefetchSpan(cx, tri, y, span, band.prefetchEnd);
            DrawSpan(cx, tri, y, span, shade, vector, scratch.samples.data());
        });
        if (fill) FillUnmarked(cx, y, scratch.marks);
    }
}

// The triangles of a band, in list order: those the frame set up, or set up here by the thread
// that draws the band (see FrameTriangles), where those with |D| <= 1 drop out.
std::span<const Triangle* const> BandList(const FrameTriangles& frame, int band,
                                          const MeshKernelInput& input, int blockHeight,
                                          bool setUpHere, Scratch& scratch) {
    std::vector<const Triangle*>& list = scratch.band;
    list.clear();
    if (!setUpHere) {
        for (const int index : frame[band]) list.push_back(&frame.triangle(index));
        return list;
    }
    Triangle* const own = scratch.bandTriangles.get();
    for (const int index : frame[band]) {
        Triangle& tri = own[list.size()];
        if (SetUpTriangle(input, index, blockHeight, tri)) list.push_back(&tri);
    }
    return list;
}

// How a frame's bands are handed to threads: whole, except the last round (a band per thread),
// which goes in halves, so that the threads finish closer together. With whole bands the last
// thread finished 0.2 ms after the first in a 2 ms frame on eight cores; halving the last round
// drew the frame 1.6 to 1.8 % faster, and halving more rounds less so (each half band finds its
// triangles' edges again).
class BandShares {
public:
    struct Share {
        int band, top, bottom;
    };

    BandShares(int bandCount, int threads, int start, int bandRows, int blockHeight, int clipBottom)
        : m_start(start), m_bandRows(bandRows), m_clipBottom(clipBottom) {
        // Halves start on a row of blocks, as whole bands do.
        m_half = FloorToMultiple(bandRows / 2, blockHeight);
        const int halved = m_half > 0 ? std::min(bandCount, threads) : 0;
        m_whole = bandCount - halved;
        m_count = m_whole + 2 * halved;
    }

    int count() const { return m_count; }

    Share operator[](int item) const {
        const int band = item < m_whole ? item : m_whole + (item - m_whole) / 2;
        const int top = m_start + band * m_bandRows;
        const int bottom = std::min(top + m_bandRows, m_clipBottom);
        if (item < m_whole) return {band, top, bottom};
        const int middle = std::min(top + m_half, bottom);
        return (item - m_whole) % 2 == 0 ? Share{band, top, middle} : Share{band, middle, bottom};
    }

private:
    int m_start, m_bandRows, m_clipBottom;
    int m_half, m_whole, m_count;
};

Context MakeContext(const MeshKernelInput& input) {
    const int speed = input.options.speed;
    return Context{&input, input.options.background & 0xFFFFFFu, BlockWidth(speed),
                   BlockHeight(speed)};
}

// Helper threads kept from frame to frame: starting and joining them for every frame cost
// about a quarter of a millisecond. One frame uses them at a time; a frame drawn meanwhile on
// another thread (the other render slot) starts threads of its own.
class BandHelpers {
public:
    static BandHelpers& Instance() {
        static BandHelpers helpers;
        return helpers;
    }

    // Runs work(1) .. work(count) on helpers and work(0) on the caller, and returns when all
    // have returned. A helper that cannot be started leaves its share to the others (work
    // takes bands from a common counter). False, with nothing run, when the helpers are busy.
    template <typename Work>
    bool Run(int count, Work& work) {
        std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            while (static_cast<int>(m_threads.size()) < count) {
                try {
                    const int index = static_cast<int>(m_threads.size()) + 1;
                    m_threads.emplace_back([this, index] { Serve(index); });
                } catch (const std::system_error&) {
                    break;
                }
            }
            m_call = [](void* w, int worker) { (*static_cast<Work*>(w))(worker); };
            m_work = &work;
            m_wanted = std::min(count, static_cast<int>(m_threads.size()));
            m_running = m_wanted;
            ++m_generation;
        }
        m_wake.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return m_running == 0; });
        return true;
    }

    ~BandHelpers() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }

private:
    void Serve(int index) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
            if (index > m_wanted) continue;
            void (*call)(void*, int) = m_call;
            void* work = m_work;
            lock.unlock();
            call(work, index);
            lock.lock();
            if (--m_running == 0) m_done.notify_one();
        }
    }

    std::mutex m_busy;  // held for the whole of one frame
    std::mutex m_lock;  // guards the fields below
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;  // helper i + 1 is m_threads[i]
    void (*m_call)(void*, int) = nullptr;
    void* m_work = nullptr;
    uint64_t m_generation = 0;
    int m_wanted = 0;
    int m_running = 0;
    bool m_stop = false;
};

// Sample points of one row of blocks: the span lies within the clip, its left end
// rounded down to a block.
size_t ScratchSize(const Context& cx) {
    const MeshKernelInput& in = *cx.input;
    return static_cast<size_t>(
        (in.clipRight - FloorToMultiple(in.clipLeft, cx.blockWidth)) / cx.blockWidth + 1);
}

bool Drawable(const MeshKernelInput& input) {
    return input.buffer != nullptr && input.clipLeft < input.clipRight &&
           input.clipTop < input.clipBottom &&
           (input.pictureA.draw || input.pictureB.draw || input.options.fillClip);
}

std::vector<Triangle> DrawnTriangles(const MeshKernelInput& input) {
    if (!input.pictureA.draw && !input.pictureB.draw) return {};
    return SetUpTriangles(input);
}

// Gathers index pictures with 32-bit offsets, so larger pictures take the scalar path; so do
// pictures one pixel wide under bilinear sampling, which reads pixels in pairs.
bool VectorReadable(const KernelPicture& pic, bool bilinear) {
    if (!pic.draw || pic.pixels == nullptr) return true;
    return static_cast<int64_t>(pic.width) * pic.height < (int64_t{1} << 31) &&
           (!bilinear || pic.width >= 2);
}

}  // namespace

}  // namespace mesh_kernel

using namespace mesh_kernel;

bool MeshKernelHasSimd() {
    return Avx2Available();
}

bool MeshKernelHasWideSimd() {
    return Avx512Available();
}

void RasteriseMeshReference(const MeshKernelInput& input) {
    if (!Drawable(input)) return;
    const Context cx = MakeContext(input);
    if (input.options.fillClip)
        for (int y = input.clipTop; y < input.clipBottom; ++y)
            std::fill(input.buffer + static_cast<int64_t>(y) * input.pitch + input.clipLeft,
                      input.buffer + static_cast<int64_t>(y) * input.pitch + input.clipRight,
                      cx.background);
    // Each triangle whole, in list order, row by row from the bottom.
    const std::vector<Triangle> triangles = DrawnTriangles(input);
    std::vector<uint32_t> samples(ScratchSize(cx));
    const MeshKernelOptions& o = input.options;
    const ScalarFn shade = SelectScalar(o.alpha, o.bilinear, o.warp);
    for (const Triangle& tri : triangles)
        for (int y = tri.firstRow; y <= tri.lastRow; y += cx.blockHeight)
            DrawRow(cx, tri, y, shade, VectorPaths{}, samples.data());
}

void RasteriseMesh(const MeshKernelInput& input) {
    if (!Drawable(input)) return;
    const Context cx = MakeContext(input);
    const MeshKernelOptions& o = input.options;
    const ScalarFn shade = SelectScalar(o.alpha, o.bilinear, o.warp);
    VectorPaths vector;
    if (o.allowSimd && VectorReadable(input.pictureA, o.bilinear) &&
        VectorReadable(input.pictureB, o.bilinear)) {
        // Drawn span by span, the wide sibling runs whole groups of 16 and the narrow one the
        // rest of a span. Without blocks a row's spans go through a batch instead, the wide
        // sibling's where it runs, else the narrow one's.
        const bool wide = o.simdWidth == 16 || o.simdWidth == 0;
        const bool batched = cx.blockWidth == 1 && cx.blockHeight == 1;
        if (Avx512Available() && wide) {
            vector.wide = SelectAvx512Row(o.alpha, o.bilinear, o.warp);
            if (batched) {
                vector.batch = SelectAvx512Batch(o.alpha, o.bilinear, o.warp);
                vector.spans = SelectAvx512Spans();
                vector.pieces = SelectAvx512Pieces();
                vector.splitShort = true;
            }
        }
        if (Avx2Available() && o.simdWidth != 16) {
            vector.narrow = SelectAvx2Row(o.alpha, o.bilinear, o.warp);
            if (batched && vector.batch == nullptr) {
                vector.batch = SelectAvx2Batch(o.alpha, o.bilinear, o.warp);
                if (vector.batch != nullptr) {
                    vector.spans = SelectAvx2Spans();
                    vector.pieces = SelectAvx2Pieces();
                }
            }
        }
    }

    int threads = o.threads;
    if (threads <= 0) {
        // Waking a helper costs about as much as drawing tens of thousands of pixels, so
        // small frames (thumbnails, timeline pictures) stay on the calling thread.
        const int64_t area = static_cast<int64_t>(input.clipRight - input.clipLeft) *
                             (input.clipBottom - input.clipTop);
        threads = static_cast<int>(
            std::min<int64_t>(std::thread::hardware_concurrency(), area / 65536 + 1));
    }
    threads = std::clamp(threads, 1, 64);
    const int bh = cx.blockHeight;
    const int start = FloorToMultiple(input.clipTop, bh);
    const int rows = input.clipBottom - start;
    // Short bands keep each band's list of triangles short, and give several bands per
    // thread to even out rows of unequal cost.
    const int bandRows = CeilToMultiple(BandRows, bh);
    const int bandCount = (rows + bandRows - 1) / bandRows;
    // Kept by the calling thread from frame to frame: made anew, the lists of a dense mesh were
    // allocated and faulted in for every frame.
    thread_local FrameTriangles frameTriangles;
    // Named through a reference, which the helpers' work captures: named directly, a
    // thread_local is each thread's own.
    FrameTriangles& reaching = frameTriangles;
    // One thread sets every triangle up once; several set up each band's themselves.
    const bool oneThread = threads == 1 || bandCount == 1;
    reaching.Prepare(input, bh, start, bandRows, bandCount, oneThread);
    const size_t scratchSize = ScratchSize(cx);
    const size_t clipColumns = static_cast<size_t>(input.clipRight - input.clipLeft);
    // A row's spans come from its band's triangles: lists sized for the whole mesh were cleared
    // and faulted in for every thread and frame, and with ten thousand dots that took longer
    // than drawing the frame on eight threads.
    auto fitScratch = [&] {
        Scratch& own = ThreadScratch();
        own.Fit(scratchSize, clipColumns, reaching.largest(), vector.batch != nullptr, !oneThread);
        return &own;
    };
    if (oneThread) {
        if (!reaching.Build()) std::rethrow_exception(reaching.failure());
        Scratch& scratch = *fitScratch();
        for (int band = 0; band < bandCount; ++band) {
            const int top = start + band * bandRows;
            RenderBand(
                cx, BandList(reaching, band, input, bh, false, scratch),
                Band{top, std::min(top + bandRows, input.clipBottom), input.clipBottom, band == 0},
                shade, vector, scratch);
        }
        return;
    }
    threads = std::min(threads, bandCount);
    const BandShares shares(bandCount, threads, start, bandRows, bh, input.clipBottom);
    // Drawn on several threads, frames on an Intel processor drew 6 to 9 % faster without asking
    // for pixels ahead: there the asking cost more than it spared. It stays on one thread, where
    // it paid, and on other makers' processors.
    const bool askAhead = !IntelProcessor();
    std::atomic<int> next{0};
    // A thread's lists that cannot grow leave its bands undrawn; the calling thread throws why.
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&](int) {
        if (!reaching.Build()) return;
        Scratch* own = nullptr;
        try {
            own = fitScratch();
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            return;
        }
        for (int item = next++; item < shares.count(); item = next++) {
            const BandShares::Share share = shares[item];
            // The second half of a band cut short by the clip can be empty.
            if (share.top == share.bottom) continue;
            // A thread's next share is not the one below: each share asks for its own rows.
            const int prefetchEnd = askAhead ? share.bottom : share.top;
            RenderBand(cx, BandList(reaching, share.band, input, bh, true, *own),
                       Band{share.top, share.bottom, prefetchEnd, askAhead}, shade, vector, *own);
        }
    };
    auto rethrow = [&] {
        if (reaching.failure()) std::rethrow_exception(reaching.failure());
        if (failure) std::rethrow_exception(failure);
    };
    if (BandHelpers::Instance().Run(threads - 1, work)) {
        rethrow();
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, i);
        } catch (const std::system_error&) {
            break;  // fewer helpers; the calling thread takes the rest
        }
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
    rethrow();
}
