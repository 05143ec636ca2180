// AVX2 sibling of the rasteriser's per-pixel work: eight sample points at a time with the
// same operations, order and precision as the scalar formulas, so the bytes are the same.
// Built without -mavx2: the functions carry their own target and run only where the
// processor reports AVX2. FMA is deliberately not enabled.

#include <immintrin.h>

#include <algorithm>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

namespace {

#define TAVROLIN_AVX2 __attribute__((target("avx2")))
// For the helpers of the per-point loops, which GCC would otherwise call, passing their vectors
// through memory.
#define TAVROLIN_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

struct Weights {
    __m256 w0, w1, w2;
};

TAVROLIN_AVX2_INLINE __m256i Channel(__m256i pixels, int shift) {
    // Moves byte shift / 8 of every pixel into the low byte of its lane, zeroing the rest.
    const char b = static_cast<char>(shift / 8);
    const char z = static_cast<char>(0x80);
    const __m256i pick = _mm256_setr_epi8(b, z, z, z, char(b + 4), z, z, z, char(b + 8), z, z, z,
                                          char(b + 12), z, z, z, b, z, z, z, char(b + 4), z, z, z,
                                          char(b + 8), z, z, z, char(b + 12), z, z, z);
    return _mm256_shuffle_epi8(pixels, pick);
}

// Constants of one picture, set up once before the lanes loop (the stores to the output could
// otherwise alias them and force reloads in every iteration). Left uninitialised where unused:
// zeroing them cost a memset on every span.
struct Picture8 {
    bool sampled;  // drawn and with a bitmap; else the side is the background
    __m256 maxX, maxY;
    __m256i width, lastColumn, pairColumn, lastRow;
    const int* base;
    int columns;  // the picture's width
    // The last row a window of three rows may start on, reading up to 17 pixels past a pair's
    // start (the last column at most) on the third and staying within the picture; -1 for
    // pictures under 16 pixels wide.
    int windowTop;
    // Whether the first lane's window is tried first: not in a batch where fewer vectors lie in
    // it (a picture turned or drawn larger), where the branch on it went astray more often than
    // the window saved (see MostlyInFirstWindows).
    bool flatFirst;
};

TAVROLIN_AVX2_INLINE void PreparePicture(Picture8& side, const KernelPicture& pic) {
    side.sampled = pic.draw && pic.pixels != nullptr;
    if (!side.sampled) return;
    side.maxX = _mm256_set1_ps(static_cast<float>(pic.width - 1));
    side.maxY = _mm256_set1_ps(static_cast<float>(pic.height - 1));
    side.width = _mm256_set1_epi32(pic.width);
    side.lastColumn = _mm256_set1_epi32(pic.width - 1);
    side.pairColumn = _mm256_set1_epi32(pic.width - 2);
    side.lastRow = _mm256_set1_epi32(pic.height - 1);
    side.base = reinterpret_cast<const int*>(pic.pixels);
    side.columns = pic.width;
    side.windowTop = pic.width >= 16 ? pic.height - 4 : -1;
    side.flatFirst = true;
}

// A triangle's corners in one picture.
struct Corners8 {
    __m256 px[3], py[3];
};

TAVROLIN_AVX2_INLINE void PrepareCorners(Corners8& corners, const float* px, const float* py) {
    for (int i = 0; i < 3; ++i) {
        corners.px[i] = _mm256_set1_ps(px[i]);
        corners.py[i] = _mm256_set1_ps(py[i]);
    }
}

// Per-row constants of one side of a triangle.
struct Side8 {
    Picture8 picture;
    Corners8 corners;
};

TAVROLIN_AVX2_INLINE void PrepareSide(Side8& side, const KernelPicture& pic, const float* px,
                                      const float* py) {
    PreparePicture(side.picture, pic);
    if (side.picture.sampled) PrepareCorners(side.corners, px, py);
}

// Left and right pixels of the pairs starting at start (pixel offsets): one 64-bit read per
// pair instead of two 32-bit ones. The pairs are gathered as 0 1 4 5 and 2 3 6 7, so that
// splitting them into left and right pixels stays within the 128-bit halves.
TAVROLIN_AVX2_INLINE void GatherPairs(__m256i start, const int* base, __m256i& left,
                                      __m256i& right) {
    const __m256i order =
        _mm256_permutevar8x32_epi32(start, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const long long* pairs = reinterpret_cast<const long long*>(base);
    const __m256 low =
        _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(order), 4));
    const __m256 high =
        _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(order, 1), 4));
    left = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The pixels at p + offset, offsets 0..15, those of lanes in `second` past the first eight.
TAVROLIN_AVX2_INLINE __m256i PickSixteen(const int* p, __m256i offset, __m256i second) {
    const __m256i low = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), offset);
    const __m256i high = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), offset);
    return _mm256_blendv_epi8(low, high, second);
}

// The pixels at row + offset (0..7, or 0..15 when Wide, those over 7 in `second`) and their right
// neighbours.
template <bool Wide>
TAVROLIN_AVX2_INLINE void RowPairs(const int* row, __m256i offset, __m256i second, __m256i& left,
                                   __m256i& right) {
    if (Wide) {
        left = PickSixteen(row, offset, second);
        right = PickSixteen(row + 1, offset, second);
        return;
    }
    left = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)),
                                       offset);
    right = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 1)), offset);
}

// Both rows of the pairs of eight sample points: left and right pixels of rows iy and iy1.
struct Quads8 {
    __m256i p00, p10, p01, p11;
};

// The pairs read from windows of the picture's rows: columns from `first` on (offsets as for
// RowPairs), every lane on row `top`, or when TwoRows those in `lower` on the row below it. The
// rows below lie in the picture (see windowTop), so iy1 is iy + 1.
template <bool Wide, bool TwoRows>
TAVROLIN_AVX2_INLINE void WindowQuads(const Picture8& pic, int top, int first, __m256i offset,
                                      __m256i second, __m256i lower, Quads8& q) {
    const int columns = pic.columns;
    const int* const row0 = pic.base + static_cast<int64_t>(top) * columns + first;
    const int* const row1 = row0 + columns;
    if (!TwoRows) {
        RowPairs<Wide>(row0, offset, second, q.p00, q.p10);
        RowPairs<Wide>(row1, offset, second, q.p01, q.p11);
        return;
    }
    // All bits set in the lanes of the second row, for picking.
    lower = _mm256_sub_epi32(_mm256_setzero_si256(), lower);
    __m256i left0, right0, left1, right1, left2, right2;
    RowPairs<Wide>(row0, offset, second, left0, right0);
    RowPairs<Wide>(row1, offset, second, left1, right1);
    RowPairs<Wide>(row1 + columns, offset, second, left2, right2);
    q.p00 = _mm256_blendv_epi8(left0, left1, lower);
    q.p10 = _mm256_blendv_epi8(right0, right1, lower);
    q.p01 = _mm256_blendv_epi8(left1, left2, lower);
    q.p11 = _mm256_blendv_epi8(right1, right2, lower);
}

// The smaller of lanes 0 and 7, in every lane.
TAVROLIN_AVX2_INLINE __m256i EndsMin(__m256i v) {
    return _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(v)),
                            _mm256_permutevar8x32_epi32(v, _mm256_set1_epi32(7)));
}

// Whether all eight lie on the first lane's row within 8 columns to its right (`along`: columns
// right of the first lane's).
TAVROLIN_AVX2_INLINE bool InFirstWindow(__m256i along, __m256i iy) {
    const __m256i topLane = _mm256_broadcastd_epi32(_mm256_castsi256_si128(iy));
    // Columns 0..7 to the right, and no row but the first: any other bit set tells otherwise (a
    // window's picture, 16 pixels wide or more, has under 2^27 rows, so no row is shifted out).
    const __m256i flat =
        _mm256_or_si256(along, _mm256_slli_epi32(_mm256_sub_epi32(iy, topLane), 3));
    return _mm256_testz_si256(flat, _mm256_set1_epi32(~7));
}

// The pairs starting at columns ix of rows iy and iy1 = min(iy + 1, last row), where a pair of the
// last column has that column's pixel on its left. Where the eight points lie on one row of the
// picture or two neighbouring ones, within 16 columns (a triangle drawn near its picture's own
// scale, turned a little), they are read as rows of neighbouring pixels and picked into place: on
// processors of eight-lane vectors a gather costs several times as much. There a pair of the last
// column reads the first pixel of the next row on its right, which its weight of 0 leaves out
// (the position was clamped, so fx is 0), and the rows below lie in the picture (see
// windowTop), so iy1 is iy + 1. Else, and in the picture's last rows, gathered.
TAVROLIN_AVX2_INLINE void ReadQuads(const Picture8& pic, __m256i ix, __m256i iy, Quads8& q) {
    // Most often all eight lie on the first lane's row, within 8 columns to its right (a picture
    // drawn at its own scale, not turned): told apart from the first lane alone, as one row.
    const __m256i along = _mm256_sub_epi32(ix, _mm256_broadcastd_epi32(_mm256_castsi256_si128(ix)));
    const int firstRow = _mm256_cvtsi256_si32(iy);
    if (pic.flatFirst && InFirstWindow(along, iy) && firstRow <= pic.windowTop) {
        WindowQuads<false, false>(pic, firstRow, _mm256_cvtsi256_si32(ix), along, along, along, q);
        return;
    }
    // Else the positions run along a straight line, so the first or the last lane lies leftmost
    // and topmost; every lane is checked against them.
    const __m256i first = EndsMin(ix), top = EndsMin(iy);
    const __m256i offset = _mm256_sub_epi32(ix, first);
    const __m256i lower = _mm256_sub_epi32(iy, top);
    // Offsets 0..15 and rows 0..1 below the top in every lane (unsigned: none below either).
    const __m256i beyond =
        _mm256_or_si256(_mm256_srli_epi32(offset, 4), _mm256_srli_epi32(lower, 1));
    const int topRow = _mm256_cvtsi256_si32(top);
    if (_mm256_testz_si256(beyond, beyond) && topRow <= pic.windowTop) {
        const int firstColumn = _mm256_cvtsi256_si32(first);
        const __m256i second = _mm256_cmpgt_epi32(offset, _mm256_set1_epi32(7));
        // One window for all of them, 16 columns over two rows, with no branch on which: where
        // the rows change within a few columns (a picture turned or drawn larger) the kind of
        // window changes from vector to vector, and the branches among four were often
        // mispredicted.
        WindowQuads<true, true>(pic, topRow, firstColumn, offset, second, lower, q);
        return;
    }
    // A pair is read as one 64-bit gather; in the last column it starts one to the left, and its
    // right pixel is both of the pair, as the scalar formula reads them.
    const __m256i pairX = _mm256_min_epi32(ix, pic.pairColumn);
    const __m256i iy1 = _mm256_min_epi32(_mm256_add_epi32(iy, _mm256_set1_epi32(1)), pic.lastRow);
    GatherPairs(_mm256_add_epi32(_mm256_mullo_epi32(iy, pic.width), pairX), pic.base, q.p00, q.p10);
    GatherPairs(_mm256_add_epi32(_mm256_mullo_epi32(iy1, pic.width), pairX), pic.base, q.p01,
                q.p11);
    const __m256i lastColumn = _mm256_cmpeq_epi32(ix, pic.lastColumn);
    q.p00 = _mm256_blendv_epi8(q.p00, q.p10, lastColumn);
    q.p01 = _mm256_blendv_epi8(q.p01, q.p11, lastColumn);
}

// Blue, green, red and alpha (index shift / 8) of eight colours, whole numbers 0..255 in each
// lane, as floats for the mix.
struct Channels8 {
    __m256 c[4];
};

TAVROLIN_AVX2_INLINE void SplitChannels(__m256i pixels, int count, Channels8* channels) {
    for (int k = 0; k < count; ++k) channels->c[k] = _mm256_cvtepi32_ps(Channel(pixels, 8 * k));
}

// Sample positions of one side at the weights, clamped into the picture.
TAVROLIN_AVX2_INLINE void Position8(const Picture8& pic, const Corners8& c, const Weights& w,
                                    __m256& sx, __m256& sy) {
    sx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w.w2, c.px[2]), _mm256_mul_ps(w.w1, c.px[1])),
                       _mm256_mul_ps(w.w0, c.px[0]));
    sy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w.w2, c.py[2]), _mm256_mul_ps(w.w1, c.py[1])),
                       _mm256_mul_ps(w.w0, c.py[0]));
    // max(v, 0) is v > 0 ? v : 0 and min(v, m) is v < m ? v : m, as in the scalar clamp.
    sx = _mm256_min_ps(_mm256_max_ps(sx, _mm256_setzero_ps()), pic.maxX);
    sy = _mm256_min_ps(_mm256_max_ps(sy, _mm256_setzero_ps()), pic.maxY);
}

// What a bilinear sample of eight points needs from memory: the pairs of both rows and the
// positions' fractions. Read a vector ahead of the arithmetic in the batch's second pass, so
// that the reads (positions, then pixels, through the choice of window) overlap the work on the
// vector before.
struct Texels8 {
    Quads8 q;
    __m256 fx, fy;
};

TAVROLIN_AVX2_INLINE Texels8 Fetch8(const Picture8& side, __m256 sx, __m256 sy) {
    const __m256 flx = _mm256_floor_ps(sx);
    const __m256 fly = _mm256_floor_ps(sy);
    Texels8 t;
    t.fx = _mm256_sub_ps(sx, flx);
    t.fy = _mm256_sub_ps(sy, fly);
    // At the last column fx is 0 and at the last row fy is 0 (the position was clamped), so
    // the full formula over the edge pixel gives exactly the one-sided ones: the pixel past the
    // edge is weighted by 0, and the edge pixel by 1.
    ReadQuads(side, _mm256_cvttps_epi32(flx), _mm256_cvttps_epi32(fly), t.q);
    return t;
}

// The bilinear sample of fetched pixels: its channels, or when Packed the pixels.
template <bool Alpha, bool Packed>
TAVROLIN_AVX2_INLINE __m256i Bilinear8(const Texels8& t, Channels8* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    const __m256 fx = t.fx, fy = t.fy;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 gx = _mm256_sub_ps(one, fx);
    const __m256 gy = _mm256_sub_ps(one, fy);
    const __m256i p00 = t.q.p00, p01 = t.q.p01, p10 = t.q.p10, p11 = t.q.p11;
    __m256i result = _mm256_setzero_si256();
    for (int k = 0; k < Count; ++k) {
        const int shift = 8 * k;
        const __m256 c00 = _mm256_cvtepi32_ps(Channel(p00, shift));
        const __m256 c10 = _mm256_cvtepi32_ps(Channel(p10, shift));
        const __m256 c01 = _mm256_cvtepi32_ps(Channel(p01, shift));
        const __m256 c11 = _mm256_cvtepi32_ps(Channel(p11, shift));
        const __m256 top = _mm256_add_ps(_mm256_mul_ps(c11, fx), _mm256_mul_ps(c01, gx));
        const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(c10, fx), _mm256_mul_ps(c00, gx));
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(top, fy), _mm256_mul_ps(bottom, gy));
        // Convex weights of values 0..255 stay within 0..255.99, so no clamp is needed.
        if (Packed)
            result = _mm256_or_si256(result, _mm256_slli_epi32(_mm256_cvttps_epi32(v), shift));
        else
            channels->c[k] = _mm256_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
    return result;
}

// The colours of a sampled side at clamped positions: a nearest sample as the pixel read (its
// channels split on request), a bilinear sample as its channels, which the morph mix takes as
// they are. Returns the pixels when Packed.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX2_INLINE __m256i Sample8(const Picture8& side, __m256 sx, __m256 sy,
                                     Channels8* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!Bilinear) {
        const __m256 half = _mm256_set1_ps(0.5f);
        const __m256i ix = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(sx, half)));
        const __m256i iy = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(sy, half)));
        const __m256i pixels = _mm256_i32gather_epi32(
            side.base, _mm256_add_epi32(_mm256_mullo_epi32(iy, side.width), ix), 4);
        if (!Packed) SplitChannels(pixels, Count, channels);
        return pixels;
    }
    return Bilinear8<Alpha, Packed>(Fetch8(side, sx, sy), channels);
}

// The colours of one side at the weights; the background where the side is not sampled.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX2_INLINE __m256i SideColours(const Side8& side, const Weights& w, __m256i background,
                                         Channels8* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!side.picture.sampled) {
        if (!Packed) SplitChannels(background, Count, channels);
        return background;
    }
    __m256 sx, sy;
    Position8(side.picture, side.corners, w, sx, sy);
    return Sample8<Alpha, Bilinear, Packed>(side.picture, sx, sy, channels);
}

// The triangle's blend constants, widened to double once.
struct Blend8 {
    int dotCount;
    bool isDot[3];
    __m256d fade[3];
    __m256d meanFade;
    __m256d t;
};

TAVROLIN_AVX2_INLINE Blend8 PrepareBlend(const Triangle& tri, double t) {
    Blend8 blend;
    blend.dotCount = tri.dotCount;
    for (int i = 0; i < 3; ++i) {
        blend.isDot[i] = tri.isDot[i];
        blend.fade[i] = _mm256_set1_pd(tri.fade[i]);
    }
    blend.meanFade = _mm256_set1_pd(tri.meanFade);
    blend.t = _mm256_set1_pd(t);
    return blend;
}

// Blend factor of four lanes; w are the weights widened to double.
TAVROLIN_AVX2_INLINE __m256d BlendFactor4(const Blend8& c, const __m256d w[3]) {
    if (c.dotCount == 3) {
        return _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(w[0], c.fade[0]), _mm256_mul_pd(w[1], c.fade[1])),
            _mm256_mul_pd(w[2], c.fade[2]));
    }
    if (c.dotCount == 0) return c.t;
    __m256d b = _mm256_setzero_pd();
    __m256d k = _mm256_setzero_pd();
    for (int i = 0; i < 3; ++i) {
        if (c.isDot[i])
            b = _mm256_add_pd(b, _mm256_mul_pd(w[i], c.fade[i]));
        else
            k = _mm256_add_pd(k, w[i]);
    }
    return _mm256_add_pd(b, _mm256_mul_pd(c.meanFade, k));
}

// trunc(B x b + A x (1 - b)) of four lanes in double, brought into 0..255 as the scalar path
// does.
TAVROLIN_AVX2_INLINE __m128i Mix4(__m128 a, __m128 bColour, __m256d blend, __m256d rest) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(bColour), blend),
                              _mm256_mul_pd(_mm256_cvtps_pd(a), rest));
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(v);
}

// One channel of eight points mixed as the scalar path mixes it, in double.
TAVROLIN_AVX2_INLINE __m256i ExactMix(__m256 ca, __m256 cb, const __m256d blend[2]) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128i lo = Mix4(_mm256_castps256_ps128(ca), _mm256_castps256_ps128(cb), blend[0],
                            _mm256_sub_pd(one, blend[0]));
    const __m128i hi = Mix4(_mm256_extractf128_ps(ca, 1), _mm256_extractf128_ps(cb, 1), blend[1],
                            _mm256_sub_pd(one, blend[1]));
    return _mm256_set_m128i(hi, lo);
}

TAVROLIN_AVX2_INLINE __m256i LaneIndices() {
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// Barycentric weights of the points x of one row; q are the row factors.
TAVROLIN_AVX2_INLINE Weights WeightsAt(const __m256 q[3], const __m256i X[3], __m256i x) {
    const __m256 d0 = _mm256_cvtepi32_ps(_mm256_sub_epi32(X[0], x));
    const __m256 d1 = _mm256_cvtepi32_ps(_mm256_sub_epi32(X[1], x));
    const __m256 d2 = _mm256_cvtepi32_ps(_mm256_sub_epi32(X[2], x));
    Weights w;
    w.w0 = _mm256_sub_ps(_mm256_mul_ps(q[2], d1), _mm256_mul_ps(q[1], d2));
    w.w1 = _mm256_sub_ps(_mm256_mul_ps(q[0], d2), _mm256_mul_ps(q[2], d0));
    w.w2 = _mm256_sub_ps(_mm256_mul_ps(q[1], d0), _mm256_mul_ps(q[0], d1));
    return w;
}

// Blend factors of eight points, as two vectors of four doubles.
TAVROLIN_AVX2_INLINE void BlendFactors8(const Blend8& c, const Weights& w, __m256d blend[2]) {
    const __m256d wLo[3] = {_mm256_cvtps_pd(_mm256_castps256_ps128(w.w0)),
                            _mm256_cvtps_pd(_mm256_castps256_ps128(w.w1)),
                            _mm256_cvtps_pd(_mm256_castps256_ps128(w.w2))};
    const __m256d wHi[3] = {_mm256_cvtps_pd(_mm256_extractf128_ps(w.w0, 1)),
                            _mm256_cvtps_pd(_mm256_extractf128_ps(w.w1, 1)),
                            _mm256_cvtps_pd(_mm256_extractf128_ps(w.w2, 1))};
    blend[0] = BlendFactor4(c, wLo);
    blend[1] = BlendFactor4(c, wHi);
}

// How near a whole number a mix in float may lie and still be taken for the mix in double. For
// blend factors b within -1..2, A + (B - A) x b in float, with b rounded to float, lies within
// 1.1e-4 of B x b + A x (1 - b) in double (rounding b costs 255 x 2^-23, the product 510 x 2^-24
// and the sum 765 x 2^-24; the double's own rounding, 1e-13): where it lies further than this
// from every whole number, the double lies on the same side of each, and both truncate alike.
constexpr float NearWhole = 1.0f / 4096.0f;

// Each channel's mix of eight points in float (v), how far it lies from the nearest whole number
// (off), and whether the blend factors are ones the float mix may stand for (usable).
template <bool Alpha>
TAVROLIN_AVX2_INLINE void FloatMix8(const Channels8& a, const Channels8& b, const __m256d blend[2],
                                    __m256 v[4], __m256 off[4], __m256& usable) {
    constexpr int Count = Alpha ? 4 : 3;
    const __m256 factor = _mm256_set_m128(_mm256_cvtpd_ps(blend[1]), _mm256_cvtpd_ps(blend[0]));
    // Ordered comparisons: a factor that is not a number is not usable either.
    usable = _mm256_and_ps(_mm256_cmp_ps(factor, _mm256_set1_ps(-1.0f), _CMP_GE_OQ),
                           _mm256_cmp_ps(factor, _mm256_set1_ps(2.0f), _CMP_LE_OQ));
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    for (int k = 0; k < Count; ++k) {
        v[k] = _mm256_add_ps(a.c[k], _mm256_mul_ps(_mm256_sub_ps(b.c[k], a.c[k]), factor));
        off[k] = _mm256_and_ps(_mm256_sub_ps(v[k], _mm256_round_ps(v[k], _MM_FROUND_TO_NEAREST_INT |
                                                                             _MM_FROUND_NO_EXC)),
                               magnitude);
    }
}

// Whether the float mix of every channel of all eight points truncates as the double one does:
// one test for every channel, the nearest to a whole number.
template <bool Alpha>
TAVROLIN_AVX2_INLINE bool AllSure(const __m256 off[4], __m256 usable) {
    constexpr int Count = Alpha ? 4 : 3;
    __m256 nearest = off[0];
    for (int k = 1; k < Count; ++k) nearest = _mm256_min_ps(nearest, off[k]);
    const __m256 sure = _mm256_cmp_ps(nearest, _mm256_set1_ps(NearWhole), _CMP_GT_OQ);
    return _mm256_movemask_ps(_mm256_and_ps(sure, usable)) == 0xFF;
}

// Output colours from the mixed channels, whole numbers 0..255 or beyond.
template <bool Alpha>
TAVROLIN_AVX2_INLINE __m256i PackMix8(const __m256i channel[4], __m256i threshold,
                                      __m256i background) {
    // Packed with saturation: the float mixes, which were not clamped, come into 0..255 as the
    // double ones do (truncating, then clamping, gives what clamping, then truncating, gives).
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(channel[0], channel[1]),
                                              _mm256_packs_epi32(channel[2], channel[3]));
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i result = _mm256_shuffle_epi8(bytes, interleave);
    if (!Alpha) return result;
    const __m256i low = _mm256_cmpgt_epi32(threshold, _mm256_srli_epi32(result, 24));
    return _mm256_blendv_epi8(result, background, low);
}

// A morph's output colours from the channels of both sides and the blend factors: each channel's
// mix in float, and in double as the scalar path mixes it where the float may not tell its whole
// part (one channel of eight points in thirty or so; with alpha, the alpha of points that are
// opaque on both sides, whose mix lies at 255). Mixed in double throughout, the mix took a fifth
// of the eight-lane kernel's frame.
template <bool Alpha>
TAVROLIN_AVX2_INLINE __m256i MixColours8(const Channels8& a, const Channels8& b,
                                         const __m256d blend[2], __m256i threshold,
                                         __m256i background) {
    constexpr int Count = Alpha ? 4 : 3;
    __m256 v[4], off[4], usable;
    FloatMix8<Alpha>(a, b, blend, v, off, usable);
    const bool allSure = AllSure<Alpha>(off, usable);
    const __m256 near = _mm256_set1_ps(NearWhole);
    __m256i channel[4] = {};
    for (int k = 0; k < Count; ++k) {
        if (allSure) {
            channel[k] = _mm256_cvttps_epi32(v[k]);
            continue;
        }
        const __m256 sure = _mm256_and_ps(_mm256_cmp_ps(off[k], near, _CMP_GT_OQ), usable);
        channel[k] = _mm256_movemask_ps(sure) == 0xFF ? _mm256_cvttps_epi32(v[k])
                                                      : ExactMix(a.c[k], b.c[k], blend);
    }
    return PackMix8<Alpha>(channel, threshold, background);
}

// The float mix alone, with whether it stands for the double one in every channel and point.
template <bool Alpha>
TAVROLIN_AVX2_INLINE __m256i QuickMix8(const Channels8& a, const Channels8& b,
                                       const __m256d blend[2], __m256i threshold,
                                       __m256i background, bool& sure) {
    constexpr int Count = Alpha ? 4 : 3;
    __m256 v[4], off[4], usable;
    FloatMix8<Alpha>(a, b, blend, v, off, usable);
    sure = AllSure<Alpha>(off, usable);
    __m256i channel[4] = {};
    for (int k = 0; k < Count; ++k) channel[k] = _mm256_cvttps_epi32(v[k]);
    return PackMix8<Alpha>(channel, threshold, background);
}

// A warp's colour becomes the background where its alpha is under the threshold.
template <bool Alpha>
TAVROLIN_AVX2_INLINE __m256i WarpColours8(__m256i colour, __m256i threshold, __m256i background) {
    if (!Alpha) return colour;
    const __m256i low = _mm256_cmpgt_epi32(threshold, _mm256_srli_epi32(colour, 24));
    return _mm256_blendv_epi8(colour, background, low);
}

template <bool Alpha, bool Bilinear, bool Warp>
TAVROLIN_AVX2 int ShadeRow(const Context& cx, const Triangle& tri, float q0, float q1, float q2,
                           int x0, int step, int count, uint32_t* out) {
    const MeshKernelInput& in = *cx.input;
    const __m256 q[3] = {_mm256_set1_ps(q0), _mm256_set1_ps(q1), _mm256_set1_ps(q2)};
    const __m256i X[3] = {_mm256_set1_epi32(tri.X[0]), _mm256_set1_epi32(tri.X[1]),
                          _mm256_set1_epi32(tri.X[2])};
    const __m256i lanes = _mm256_mullo_epi32(LaneIndices(), _mm256_set1_epi32(step));
    const __m256i background = _mm256_set1_epi32(static_cast<int>(cx.background));
    const __m256i threshold = _mm256_set1_epi32(in.options.alphaThreshold);
    // A warp shows picture A when it is drawn, else picture B; a morph samples both.
    const bool warpFromB = Warp && !in.pictureA.draw;
    Side8 sideA, sideB;
    // The sizes too, which GCC cannot tell are unused where a side is not sampled.
    for (Side8* side : {&sideA, &sideB}) {
        side->picture.sampled = false;
        side->picture.columns = side->picture.windowTop = 0;
        side->picture.flatFirst = true;
    }
    if (!warpFromB) PrepareSide(sideA, in.pictureA, tri.ax, tri.ay);
    if (!Warp || warpFromB) PrepareSide(sideB, in.pictureB, tri.bx, tri.by);
    const Blend8 blendConstants = PrepareBlend(tri, in.t);
    for (int done = 0; done < count; done += 8) {
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(x0 + done * step), lanes);
        const Weights w = WeightsAt(q, X, x);
        __m256i result;
        if (Warp) {
            result = WarpColours8<Alpha>(SideColours<Alpha, Bilinear, true>(
                                             warpFromB ? sideB : sideA, w, background, nullptr),
                                         threshold, background);
        } else {
            Channels8 a, b;
            SideColours<Alpha, Bilinear, false>(sideA, w, background, &a);
            SideColours<Alpha, Bilinear, false>(sideB, w, background, &b);
            __m256d blend[2];
            BlendFactors8(blendConstants, w, blend);
            result = MixColours8<Alpha>(a, b, blend, threshold, background);
        }
        const int left = count - done;
        if (left >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), result);
        } else {
            // The last lanes lie past the span; their sample positions were clamped into
            // the pictures like any other, so computing them was safe, but they are not stored.
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), LaneIndices());
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out + done), keep, result);
        }
    }
    return count;
}

// For a vector's last lane `last`: lanes 0 and `last`, the lanes whose pixels are asked for
// ahead. The lanes between read the same lines or the ones between, and the next vector's first
// lane those after: asking for the middle lane's too drew the frame slower.
alignas(32) constexpr int AskLanes[8][8] = {{0, 0}, {0, 1}, {0, 2}, {0, 3},
                                            {0, 4}, {0, 5}, {0, 6}, {0, 7}};

// Asks the cache for the pixels that two lanes (AskLanes) will read PrefetchRowsAhead rows
// further down: both rows of their pairs at the positions moved by `ahead` (x, x, y, y: the
// change over those rows) and clamped into the picture (`max` as x, x, y, y). The lanes between
// and those of the next vector read the same lines or the ones between. The two lanes are worked
// out in a quarter of a vector and taken from the register: three lanes' addresses, worked out in
// a whole vector, stored and read back, drew 7 to 9 % of the batch's time in a profile. Only a
// hint: nothing is read.
TAVROLIN_AVX2_INLINE void PrefetchAhead(const Picture8& pic, __m256 sx, __m256 sy, __m128 ahead,
                                        __m128 max, int last) {
    const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(AskLanes[last]));
    // x of both lanes, then y of both.
    const __m128 xy = _mm_movelh_ps(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(sx, pick)),
                                    _mm256_castps256_ps128(_mm256_permutevar8x32_ps(sy, pick)));
    const __m128i at =
        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(xy, ahead), _mm_setzero_ps()), max));
    const __m128i iy = _mm_shuffle_epi32(at, _MM_SHUFFLE(3, 2, 3, 2));
    const __m128i width = _mm256_castsi256_si128(pic.width);
    const __m128i top = _mm_add_epi32(_mm_mullo_epi32(iy, width), at);
    const __m128i below = _mm_cmpgt_epi32(_mm256_castsi256_si128(pic.lastRow), iy);
    const __m128i bottom = _mm_add_epi32(top, _mm_and_si128(below, width));
    // Written out: through a lambda, which carries no target, GCC dropped the prefetches.
    const int* const base = pic.base;
    _mm_prefetch(reinterpret_cast<const char*>(base + _mm_cvtsi128_si32(top)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(base + _mm_cvtsi128_si32(bottom)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(base + _mm_extract_epi32(top, 1)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(base + _mm_extract_epi32(bottom, 1)), _MM_HINT_T0);
}

// The largest positions in a picture as PrefetchAhead takes them: x, x, y, y.
TAVROLIN_AVX2_INLINE __m128 AskMax(const KernelPicture& pic) {
    const float maxX = static_cast<float>(pic.width - 1), maxY = static_cast<float>(pic.height - 1);
    return _mm_setr_ps(maxX, maxX, maxY, maxY);
}

// Positions for the lanes from `at` on, which the second pass's last vector, and the vector
// read ahead of it, may reach past what the first stored: the last point's, which lie in the
// picture.
TAVROLIN_AVX2_INLINE void PadPositions(float* sx, float* sy, int at) {
    const __m256 x = _mm256_set1_ps(at > 0 ? sx[at - 1] : 0.0f);
    const __m256 y = _mm256_set1_ps(at > 0 ? sy[at - 1] : 0.0f);
    for (float* pad : {sx + at, sx + at + 8}) _mm256_storeu_ps(pad, x);
    for (float* pad : {sy + at, sy + at + 8}) _mm256_storeu_ps(pad, y);
}

// The pixels of one side for the eight points the first pass stored at `at`.
TAVROLIN_AVX2_INLINE Texels8 FetchStored8(const Picture8& pic, const float* sx, const float* sy,
                                          int at) {
    return Fetch8(pic, _mm256_loadu_ps(sx + at), _mm256_loadu_ps(sy + at));
}

// The colours of one side from its fetched pixels, or the background where it is not sampled.
template <bool Alpha, bool Packed>
TAVROLIN_AVX2_INLINE __m256i FetchedColours8(const Picture8& pic, const Texels8& texels,
                                             __m256i background, Channels8* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!pic.sampled) {
        if (!Packed) SplitChannels(background, Count, channels);
        return background;
    }
    return Bilinear8<Alpha, Packed>(texels, channels);
}

// Whether most of a batch's vectors lie in their first lane's window in a picture: four vectors
// spread over the batch are looked at, three of them must. A batch holds a row's spans, and rows
// after one another are alike, so the branch on the window stays well predicted either way; in the
// benchmark's frame a third of picture A's vectors lie in it, all but a few of B's.
TAVROLIN_AVX2_INLINE bool MostlyInFirstWindows(const float* sx, const float* sy, int points) {
    int inside = 0;
    for (int part = 0; part < 4; ++part) {
        const int k = points * part / 4 & ~7;
        const __m256i ix = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_loadu_ps(sx + k)));
        const __m256i iy = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_loadu_ps(sy + k)));
        inside += InFirstWindow(
            _mm256_sub_epi32(ix, _mm256_broadcastd_epi32(_mm256_castsi256_si128(ix))), iy);
    }
    return inside >= 3;
}

// The channels of both sides of a vector whose float mix may differ from the double one, and
// where it lies in the batch.
struct HeldMix8 {
    Channels8 a, b;
    int at;
};

// What the second pass of a batch reads and writes, vector by vector.
struct SecondPass8 {
    const Picture8& warped;  // the side a warp shows
    const Picture8& pictureA;
    const Picture8& pictureB;
    const float* wx;
    const float* wy;
    const float* ax;
    const float* ay;
    const float* bx;
    const float* by;
    const double* blends;
    uint32_t* colours;
    int points;
    bool direct;  // the last vector writes only its lanes up to the last point
    __m256i background, threshold, lanes;

    // The pixels of the vector at k, of the side a warp shows or of both sides of a morph.
    template <bool Warp>
    TAVROLIN_AVX2_INLINE void Fetch(int k, Texels8& a, Texels8& b) const {
        if (Warp) {
            if (warped.sampled) a = FetchStored8(warped, wx, wy, k);
        } else {
            if (pictureA.sampled) a = FetchStored8(pictureA, ax, ay, k);
            if (pictureB.sampled) b = FetchStored8(pictureB, bx, by, k);
        }
    }

    // Writes the colours of the vector at k.
    TAVROLIN_AVX2_INLINE void Store(int k, __m256i result) const {
        if (!direct || points - k >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + k), result);
        } else {
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(points - k), lanes);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(colours + k), keep, result);
        }
    }

    // The colours of the vector at k from its pixels (a, b), the next vector's read first. A
    // morph's are written as the float mix gives them, and its channels noted in `held`; returns
    // whether they are to be mixed again (Remix) once the loop is done.
    template <bool Alpha, bool Warp>
    TAVROLIN_AVX2_INLINE bool Shade(int k, const Texels8& a, const Texels8& b, Texels8& nextA,
                                    Texels8& nextB, HeldMix8& held) const {
        constexpr int Count = Alpha ? 4 : 3;
        Fetch<Warp>(k + 8, nextA, nextB);
        if (Warp) {
            Store(k,
                  WarpColours8<Alpha>(FetchedColours8<Alpha, true>(warped, a, background, nullptr),
                                      threshold, background));
            return false;
        }
        Channels8 channelsA, channelsB;
        FetchedColours8<Alpha, false>(pictureA, a, background, &channelsA);
        FetchedColours8<Alpha, false>(pictureB, b, background, &channelsB);
        const __m256d blend[2] = {_mm256_loadu_pd(blends + k), _mm256_loadu_pd(blends + k + 4)};
        bool sure;
        Store(k, QuickMix8<Alpha>(channelsA, channelsB, blend, threshold, background, sure));
        // Noted whether or not it is needed: a branch on it, known only at the end of the
        // vector's arithmetic, went astray for one vector in ten and held up the reads ahead.
        held.at = k;
        for (int c = 0; c < Count; ++c) {
            held.a.c[c] = channelsA.c[c];
            held.b.c[c] = channelsB.c[c];
        }
        return !sure;
    }

    // The colours of a held vector, mixed as the scalar path mixes them where the float mix may
    // not tell a channel's whole part.
    template <bool Alpha>
    TAVROLIN_AVX2_INLINE void Remix(const HeldMix8& held) const {
        const __m256d blend[2] = {_mm256_loadu_pd(blends + held.at),
                                  _mm256_loadu_pd(blends + held.at + 4)};
        Store(held.at, MixColours8<Alpha>(held.a, held.b, blend, threshold, background));
    }
};

// The batch in two passes, as the sixteen-lane sibling draws it: the first stores each point's
// clamped positions and blend factor span by span in column order, the second samples and
// mixes them eight at a time across span ends, and the colours are then copied to the row.
template <bool Alpha, bool Bilinear, bool Warp>
TAVROLIN_AVX2 void ShadeBatch8(const Context& cx, int y, SpanBatch& batch, uint32_t* line) {
    const MeshKernelInput& in = *cx.input;
    const bool warpFromB = Warp && !in.pictureA.draw;
    // Cleared once per batch (GCC cannot tell that an unsampled side's constants are unused).
    Picture8 pictureA{}, pictureB{};
    if (!warpFromB) PreparePicture(pictureA, in.pictureA);
    if (!Warp || warpFromB) PreparePicture(pictureB, in.pictureB);
    float* const ax = batch.positions.data();
    float* const ay = ax + SpanBatch::Stride;
    float* const bx = ay + SpanBatch::Stride;
    float* const by = bx + SpanBatch::Stride;
    double* const blends = batch.blends.data();
    const bool prefetch = batch.prefetch;
    const __m256i lanes = LaneIndices();
    const __m128 askMaxA = AskMax(in.pictureA), askMaxB = AskMax(in.pictureB);
    const SpanBatch::Entry* const spans = batch.spans.data();
    for (int s = 0, used = batch.used; s < used; ++s) {
        // Copied: the stores below may alias the entry, which would be read again after each.
        const int left = spans[s].left, count = spans[s].count, at = spans[s].at;
        const Triangle& tri = *spans[s].tri;
        const __m256 q[3] = {_mm256_set1_ps(static_cast<float>(tri.Y[0] - y) * tri.r),
                             _mm256_set1_ps(static_cast<float>(tri.Y[1] - y) * tri.r),
                             _mm256_set1_ps(static_cast<float>(tri.Y[2] - y) * tri.r)};
        const __m256i X[3] = {_mm256_set1_epi32(tri.X[0]), _mm256_set1_epi32(tri.X[1]),
                              _mm256_set1_epi32(tri.X[2])};
        Corners8 cornersA, cornersB;
        if (pictureA.sampled) PrepareCorners(cornersA, tri.ax, tri.ay);
        if (pictureB.sampled) PrepareCorners(cornersB, tri.bx, tri.by);
        Blend8 blendConstants;
        if (!Warp) blendConstants = PrepareBlend(tri, in.t);
        constexpr float Rows = static_cast<float>(PrefetchRowsAhead);
        const __m128 aheadA = _mm_setr_ps(Rows * tri.plane[0][2], Rows * tri.plane[0][2],
                                          Rows * tri.plane[1][2], Rows * tri.plane[1][2]);
        const __m128 aheadB = _mm_setr_ps(Rows * tri.plane[2][2], Rows * tri.plane[2][2],
                                          Rows * tri.plane[3][2], Rows * tri.plane[3][2]);
        // Whole vectors: the lanes past the span are overwritten by the next span's points
        // or lie past the batch's last point.
        for (int done = 0; done < count; done += 8) {
            const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(left + done), lanes);
            const Weights w = WeightsAt(q, X, x);
            const int k = at + done;
            const int lastLane = std::min(7, count - done - 1);
            // Every other vector asks ahead, and a span's last: the lanes between lie between
            // the points asked for.
            const bool ask = prefetch && ((done & 8) != 0 || lastLane < 7 || done + 8 == count);
            __m256 sx, sy;
            if (pictureA.sampled) {
                Position8(pictureA, cornersA, w, sx, sy);
                _mm256_storeu_ps(ax + k, sx);
                _mm256_storeu_ps(ay + k, sy);
                if (ask) PrefetchAhead(pictureA, sx, sy, aheadA, askMaxA, lastLane);
            }
            if (pictureB.sampled) {
                Position8(pictureB, cornersB, w, sx, sy);
                _mm256_storeu_ps(bx + k, sx);
                _mm256_storeu_ps(by + k, sy);
                if (ask) PrefetchAhead(pictureB, sx, sy, aheadB, askMaxB, lastLane);
            }
            if (!Warp) {
                __m256d blend[2];
                BlendFactors8(blendConstants, w, blend);
                _mm256_storeu_pd(blends + k, blend[0]);
                _mm256_storeu_pd(blends + k + 4, blend[1]);
            }
        }
    }
    const int points = batch.points;
    if (pictureA.sampled) {
        PadPositions(ax, ay, points);
        pictureA.flatFirst = MostlyInFirstWindows(ax, ay, points);
    }
    if (pictureB.sampled) {
        PadPositions(bx, by, points);
        pictureB.flatFirst = MostlyInFirstWindows(bx, by, points);
    }
    const __m256i background = _mm256_set1_epi32(static_cast<int>(cx.background));
    const __m256i threshold = _mm256_set1_epi32(in.options.alphaThreshold);
    // A batch of one run, the points of spans that touch (most rows), writes its colours straight
    // into the row, the last vector only its lanes up to the run's end; else the colours are
    // copied run by run.
    const bool direct =
        batch.runCount == 1 && batch.runs[0].at == 0 && batch.runs[0].count == points;
    uint32_t* const colours = direct ? line + batch.runs[0].left : batch.colours.data();
    // Each vector's pixels are read before the vector before it is worked out and mixed (the
    // positions are padded two vectors past the last point), so that the reads wait on no
    // arithmetic; two sets in turn, so that the pixels read ahead are not copied into place.
    const SecondPass8 pass{warpFromB ? pictureB : pictureA,
                           pictureA,
                           pictureB,
                           warpFromB ? bx : ax,
                           warpFromB ? by : ay,
                           ax,
                           ay,
                           bx,
                           by,
                           blends,
                           colours,
                           points,
                           direct,
                           background,
                           threshold,
                           lanes};
    Texels8 evenA{}, evenB{}, oddA{}, oddB{};
    // A slot for every vector of a full batch: each vector writes the next free one.
    HeldMix8 held[SpanBatch::Capacity / 8];
    int heldCount = 0;
    pass.Fetch<Warp>(0, evenA, evenB);
    for (int k = 0; k < points; k += 16) {
        heldCount += pass.Shade<Alpha, Warp>(k, evenA, evenB, oddA, oddB, held[heldCount]);
        if (k + 8 >= points) break;
        heldCount += pass.Shade<Alpha, Warp>(k + 8, oddA, oddB, evenA, evenB, held[heldCount]);
    }
    for (int i = 0; i < heldCount; ++i) pass.Remix<Alpha>(held[i]);
    if (direct) return;
    for (int r = 0; r < batch.runCount; ++r) {
        const SpanBatch::Run& run = batch.runs[static_cast<size_t>(r)];
        std::copy_n(colours + run.at, run.count, line + run.left);
    }
}

// For each mask of eight lanes, the lanes it keeps, first, then the rest: what a compress
// instruction does, which this width lacks.
struct PackTable {
    alignas(32) int lanes[256][8];
    constexpr PackTable() : lanes() {
        for (int mask = 0; mask < 256; ++mask) {
            int at = 0;
            for (int lane = 0; lane < 8; ++lane)
                if ((mask >> lane & 1) != 0) lanes[mask][at++] = lane;
            for (int lane = 0; lane < 8; ++lane)
                if ((mask >> lane & 1) == 0) lanes[mask][at++] = lane;
        }
    }
};
constexpr PackTable Packs;

// Stores the kept lanes of v one after another at out (all eight lanes are written).
TAVROLIN_AVX2_INLINE void StorePacked(int* out, __m256i v, __m256i pack) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(v, pack));
}

// x of eight edges at row y as EdgeX finds it: truncated toward zero, the ends of the int
// range where the edge lies beyond them.
TAVROLIN_AVX2_INLINE __m256i EdgeX8(__m256 slope, __m256 intercept, __m256 y) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(slope, y), intercept);
    const __m256 low = _mm256_cmp_ps(v, _mm256_set1_ps(-2147483520.0f), _CMP_NGT_UQ);
    const __m256 high = _mm256_cmp_ps(v, _mm256_set1_ps(2147483520.0f), _CMP_GE_OQ);
    __m256i x = _mm256_cvttps_epi32(v);
    x = _mm256_blendv_epi8(x, _mm256_set1_epi32(INT32_MIN), _mm256_castps_si256(low));
    return _mm256_blendv_epi8(x, _mm256_set1_epi32(INT32_MAX), _mm256_castps_si256(high));
}

TAVROLIN_AVX2_INLINE __m256i Load8(const std::vector<int>& field, int i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field.data() + i));
}

TAVROLIN_AVX2_INLINE __m256 Load8(const std::vector<float>& field, int i) {
    return _mm256_loadu_ps(field.data() + i);
}

// The spans of sample row y, eight triangles at a time, as RowSpan finds them without blocks:
// found one triangle at a time, a row of a frame of ten thousand dots went through some five
// hundred triangles for two hundred spans.
TAVROLIN_AVX2 int FindSpans8(const BandEdges& e, int y, int clipLeft, int clipRight, int* index,
                             int* left, int* count) {
    const __m256i row = _mm256_set1_epi32(y);
    const __m256 rowF = _mm256_set1_ps(static_cast<float>(y));
    const __m256i firstColumn = _mm256_set1_epi32(clipLeft);
    const __m256i lastColumn = _mm256_set1_epi32(clipRight - 1);
    int found = 0;
    for (int i = 0; i < e.count; i += 8) {
        // On the row: first row <= y <= last row.
        __m256i drawn =
            _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(Load8(e.firstRow, i), row),
                                                _mm256_cmpgt_epi32(row, Load8(e.lastRow, i))),
                                _mm256_set1_epi32(-1));
        if (_mm256_testz_si256(drawn, drawn)) continue;
        // The short edge from the first vertex down to the middle one's row, then the other.
        const __m256 upper = _mm256_castsi256_ps(_mm256_cmpgt_epi32(row, Load8(e.middleRow, i)));
        const __m256 slopeShort = _mm256_blendv_ps(Load8(e.slope01, i), Load8(e.slope12, i), upper);
        const __m256 interceptShort =
            _mm256_blendv_ps(Load8(e.intercept01, i), Load8(e.intercept12, i), upper);
        const __m256i xLong = EdgeX8(Load8(e.slopeLong, i), Load8(e.interceptLong, i), rowF);
        const __m256i xShort = EdgeX8(slopeShort, interceptShort, rowF);
        const __m256i shortLeft =
            _mm256_xor_si256(_mm256_cmpeq_epi32(Load8(e.middleLeft, i), _mm256_setzero_si256()),
                             _mm256_set1_epi32(-1));
        __m256i l = _mm256_blendv_epi8(xLong, xShort, shortLeft);
        __m256i r = _mm256_blendv_epi8(xShort, xLong, shortLeft);
        r = _mm256_min_epi32(r, lastColumn);
        drawn = _mm256_andnot_si256(_mm256_cmpgt_epi32(l, r), drawn);
        l = _mm256_max_epi32(l, firstColumn);
        drawn = _mm256_andnot_si256(_mm256_cmpgt_epi32(l, r), drawn);
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(drawn));
        if (mask == 0) continue;
        const __m256i pack = _mm256_load_si256(reinterpret_cast<const __m256i*>(Packs.lanes[mask]));
        const __m256i n = _mm256_add_epi32(_mm256_sub_epi32(r, l), _mm256_set1_epi32(1));
        StorePacked(index + found, _mm256_add_epi32(LaneIndices(), _mm256_set1_epi32(i)), pack);
        StorePacked(left + found, l, pack);
        StorePacked(count + found, n, pack);
        found += __builtin_popcount(static_cast<unsigned>(mask));
    }
    return found;
}

// One vector of RowPieces8's scan: the owners of eight columns (`columns`, those in `inside`)
// from their marks, and where the owner changes from the column before (the last lane of
// `previous`), a piece packed into the lists. Moves columns and previous on.
TAVROLIN_AVX2_INLINE void ScanOwners(const int* marksAt, __m256i base, __m256i inside,
                                     __m256i& columns, __m256i& previous, int* start, int* owner,
                                     int& pieces) {
    const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    const __m256i marks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(marksAt));
    const __m256i current = _mm256_blendv_epi8(
        _mm256_sub_epi32(marks, base), _mm256_set1_epi32(NoOwner), _mm256_cmpgt_epi32(base, marks));
    // Lane i holds the owner of the column before lane i's.
    const __m256i before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(current, rotate),
                                              _mm256_permutevar8x32_epi32(previous, rotate), 0x01);
    const __m256i changes = _mm256_andnot_si256(_mm256_cmpeq_epi32(current, before), inside);
    const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(changes));
    const __m256i pack = _mm256_load_si256(reinterpret_cast<const __m256i*>(Packs.lanes[mask]));
    StorePacked(start + pieces, columns, pack);
    StorePacked(owner + pieces, current, pack);
    pieces += __builtin_popcount(static_cast<unsigned>(mask));
    previous = current;
    columns = _mm256_add_epi32(columns, _mm256_set1_epi32(8));
}

// RowPieces eight columns at a time: each span's columns marked with masked stores, and the
// columns where the owner changes packed into the lists. Column by column, the scan of the
// marks took a fifth of a frame of ten thousand dots.
TAVROLIN_AVX2 int RowPieces8(RowSpans spans, int clipLeft, int width, int* owners, int* start,
                             int* owner) {
    const __m256i lanes = LaneIndices();
    const __m256i eights = _mm256_add_epi32(lanes, _mm256_set1_epi32(8));
    const __m256i sixteens = _mm256_add_epi32(lanes, _mm256_set1_epi32(16));
    for (int i = 0; i < spans.found; ++i) {
        const __m256i mark = _mm256_set1_epi32(spans.base + i);
        int* const columns = owners + (spans.left[i] - clipLeft);
        const int count = spans.count[i];
        // The first three vectors whatever the count (the others may keep no lane), the rest in
        // a loop: with ten thousand dots most spans are one to three vectors long, and a loop
        // ending after any of them sent its branch astray for many spans.
        const __m256i counted = _mm256_set1_epi32(count);
        _mm256_maskstore_epi32(columns, _mm256_cmpgt_epi32(counted, lanes), mark);
        _mm256_maskstore_epi32(columns + 8, _mm256_cmpgt_epi32(counted, eights), mark);
        _mm256_maskstore_epi32(columns + 16, _mm256_cmpgt_epi32(counted, sixteens), mark);
        for (int k = 24; k < count; k += 8) {
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - k), lanes);
            _mm256_maskstore_epi32(columns + k, keep, mark);
        }
    }
    const __m256i base = _mm256_set1_epi32(spans.base);
    // Before the first column: a value no column has, so that a piece starts there.
    __m256i previous = _mm256_set1_epi32(NoOwner - 1);
    __m256i columns = lanes;
    int pieces = 0;
    // Whole vectors of columns, then the rest: only the last asks which lanes lie in the clip.
    int c = 0;
    for (; c + 8 <= width; c += 8)
        ScanOwners(owners + c, base, _mm256_set1_epi32(-1), columns, previous, start, owner,
                   pieces);
    if (c < width)
        ScanOwners(owners + c, base, _mm256_cmpgt_epi32(_mm256_set1_epi32(width - c), lanes),
                   columns, previous, start, owner, pieces);
    start[pieces] = width;
    return pieces;
}

}  // namespace

VectorRowFn SelectAvx2Row(bool alpha, bool bilinear, bool warp) {
    const int key = (alpha ? 4 : 0) | (bilinear ? 2 : 0) | (warp ? 1 : 0);
    switch (key) {
        case 0:
            return ShadeRow<false, false, false>;
        case 1:
            return ShadeRow<false, false, true>;
        case 2:
            return ShadeRow<false, true, false>;
        case 3:
            return ShadeRow<false, true, true>;
        case 4:
            return ShadeRow<true, false, false>;
        case 5:
            return ShadeRow<true, false, true>;
        case 6:
            return ShadeRow<true, true, false>;
        default:
            return ShadeRow<true, true, true>;
    }
}

VectorSpansFn SelectAvx2Spans() {
    return FindSpans8;
}

VectorPiecesFn SelectAvx2Pieces() {
    return RowPieces8;
}

VectorBatchFn SelectAvx2Batch(bool alpha, bool bilinear, bool warp) {
    if (!bilinear) return nullptr;
    const int key = (alpha ? 2 : 0) | (warp ? 1 : 0);
    switch (key) {
        case 0:
            return ShadeBatch8<false, true, false>;
        case 1:
            return ShadeBatch8<false, true, true>;
        case 2:
            return ShadeBatch8<true, true, false>;
        default:
            return ShadeBatch8<true, true, true>;
    }
}

}  // namespace mesh_kernel
