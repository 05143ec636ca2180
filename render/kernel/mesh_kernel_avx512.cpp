// AVX-512 sibling of the rasteriser's per-pixel work: sixteen sample points at a time, with
// the operations, order and precision of the scalar formulas, so the bytes are the same.
// The functions carry their own target and run only where the processor reports AVX-512 F,
// BW and VL. No fused multiply-add is used.

// GCC 12 before 12.3 warns of the vectors that its own AVX-512 intrinsics leave undefined on
// purpose, once they are inlined here (GCC PR 105593). Silenced for its header alone, so that
// this file's own code keeps the warnings; clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

namespace {

#define TAVROLIN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

struct Weights16 {
    __m512 w0, w1, w2;
};

TAVROLIN_AVX512 inline __m512i Channel16(__m512i pixels, int shift) {
    // Moves byte shift / 8 of every pixel into the low byte of its lane, zeroing the rest.
    const unsigned b = static_cast<unsigned>(shift / 8);
    const __m512i pick = _mm512_set4_epi32(
        static_cast<int>(0x80808000u | (b + 12)), static_cast<int>(0x80808000u | (b + 8)),
        static_cast<int>(0x80808000u | (b + 4)), static_cast<int>(0x80808000u | b));
    return _mm512_shuffle_epi8(pixels, pick);
}

// Constants of one picture, set up once before the lanes loop (the stores to the output
// could otherwise alias them and force reloads in every iteration). Left uninitialised where
// unused: zeroing them cost a memset on every span.
struct Picture16 {
    bool sampled;  // drawn and with a bitmap; else the side is the background
    __m512 maxX, maxY;
    __m512i width, lastColumn, pairColumn, lastRow;
    const int* base;
    int total;  // pixels
};

TAVROLIN_AVX512 inline void PreparePicture(Picture16& side, const KernelPicture& pic) {
    side.sampled = pic.draw && pic.pixels != nullptr;
    if (!side.sampled) return;
    side.maxX = _mm512_set1_ps(static_cast<float>(pic.width - 1));
    side.maxY = _mm512_set1_ps(static_cast<float>(pic.height - 1));
    side.width = _mm512_set1_epi32(pic.width);
    side.lastColumn = _mm512_set1_epi32(pic.width - 1);
    side.pairColumn = _mm512_set1_epi32(pic.width - 2);
    side.lastRow = _mm512_set1_epi32(pic.height - 1);
    side.base = reinterpret_cast<const int*>(pic.pixels);
    side.total = pic.width * pic.height;
}

// A triangle's corners in one picture.
struct Corners16 {
    __m512 px[3], py[3];
};

TAVROLIN_AVX512 inline void PrepareCorners(Corners16& corners, const float* px, const float* py) {
    for (int i = 0; i < 3; ++i) {
        corners.px[i] = _mm512_set1_ps(px[i]);
        corners.py[i] = _mm512_set1_ps(py[i]);
    }
}

// Per-row constants of one side of a triangle.
struct Side16 {
    Picture16 picture;
    Corners16 corners;
};

TAVROLIN_AVX512 inline void PrepareSide(Side16& side, const KernelPicture& pic, const float* px,
                                        const float* py) {
    PreparePicture(side.picture, pic);
    if (side.picture.sampled) PrepareCorners(side.corners, px, py);
}

// Left and right pixels of the pairs starting at start (pixel offsets): one 64-bit read per
// pair instead of two 32-bit ones.
TAVROLIN_AVX512 inline void GatherPairs(__m512i start, const int* base, __m512i& left,
                                        __m512i& right) {
    const __m512i low = _mm512_i32gather_epi64(_mm512_castsi512_si256(start), base, 4);
    const __m512i high = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(start, 1), base, 4);
    const __m512i even =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd =
        _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    left = _mm512_permutex2var_epi32(low, even, high);
    right = _mm512_permutex2var_epi32(low, odd, high);
}

// The pairs as GatherPairs reads them when all sixteen start within 31 pixels of the first or
// the last lane's (a row of a picture drawn near its own scale): two reads of sixteen pixels
// and two permutations instead of two gathers. False, with nothing read, otherwise. Pixels
// past the picture's end are not read. total: pixels in the picture.
TAVROLIN_AVX512 inline bool WindowPairs(__m512i start, const int* base, int total, __m512i& left,
                                        __m512i& right) {
    const int first = _mm_cvtsi128_si32(_mm512_castsi512_si128(start));
    const int last = _mm_extract_epi32(_mm512_extracti32x4_epi32(start, 3), 3);
    const int from = first < last ? first : last;
    const __m512i offset = _mm512_sub_epi32(start, _mm512_set1_epi32(from));
    if (_mm512_cmpgt_epu32_mask(offset, _mm512_set1_epi32(30)) != 0) return false;
    const int available = total - from;
    const __mmask16 low = available >= 16 ? static_cast<__mmask16>(0xFFFF)
                                          : static_cast<__mmask16>((1u << available) - 1);
    const __m512i window0 = _mm512_maskz_loadu_epi32(low, base + from);
    __m512i window1 = _mm512_setzero_si512();
    if (available > 16) {
        const __mmask16 high = available >= 32
                                   ? static_cast<__mmask16>(0xFFFF)
                                   : static_cast<__mmask16>((1u << (available - 16)) - 1);
        window1 = _mm512_maskz_loadu_epi32(high, base + from + 16);
    }
    left = _mm512_permutex2var_epi32(window0, offset, window1);
    right =
        _mm512_permutex2var_epi32(window0, _mm512_add_epi32(offset, _mm512_set1_epi32(1)), window1);
    return true;
}

TAVROLIN_AVX512 inline void ReadPairs(__m512i start, const int* base, int total, __m512i& left,
                                      __m512i& right) {
    if (!WindowPairs(start, base, total, left, right)) GatherPairs(start, base, left, right);
}

// Blue, green, red and alpha (index shift / 8) of sixteen colours, whole numbers 0..255 in each
// lane, as floats for the mix.
struct Channels16 {
    __m512 c[4];
};

// Sample positions of one side at the weights, clamped into the picture.
TAVROLIN_AVX512 inline void Position16(const Picture16& pic, const Corners16& c, const Weights16& w,
                                       __m512& sx, __m512& sy) {
    sx = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(w.w2, c.px[2]), _mm512_mul_ps(w.w1, c.px[1])),
                       _mm512_mul_ps(w.w0, c.px[0]));
    sy = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(w.w2, c.py[2]), _mm512_mul_ps(w.w1, c.py[1])),
                       _mm512_mul_ps(w.w0, c.py[0]));
    // max(v, 0) is v > 0 ? v : 0 and min(v, m) is v < m ? v : m, as in the scalar clamp.
    sx = _mm512_min_ps(_mm512_max_ps(sx, _mm512_setzero_ps()), pic.maxX);
    sy = _mm512_min_ps(_mm512_max_ps(sy, _mm512_setzero_ps()), pic.maxY);
}

// What a sample of sixteen points needs from memory: for a bilinear one the pairs of both rows
// and the positions' fractions. Read a vector ahead of the arithmetic in the batch's second pass,
// so that the reads overlap the work on the vector before.
struct Texels16 {
    __m512i p00, p10, p01, p11;
    __m512 fx, fy;
};

// For a nearest sample, only the pixels read, as p00.
template <bool Bilinear>
TAVROLIN_AVX512 inline Texels16 Fetch16(const Picture16& side, __m512 sx, __m512 sy) {
    constexpr int Down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    Texels16 t;
    if (!Bilinear) {
        const __m512 half = _mm512_set1_ps(0.5f);
        const __m512i ix = _mm512_cvttps_epi32(_mm512_roundscale_ps(_mm512_add_ps(sx, half), Down));
        const __m512i iy = _mm512_cvttps_epi32(_mm512_roundscale_ps(_mm512_add_ps(sy, half), Down));
        t.p00 = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_mullo_epi32(iy, side.width), ix),
                                       side.base, 4);
        return t;
    }
    const __m512 flx = _mm512_roundscale_ps(sx, Down);
    const __m512 fly = _mm512_roundscale_ps(sy, Down);
    t.fx = _mm512_sub_ps(sx, flx);
    t.fy = _mm512_sub_ps(sy, fly);
    const __m512i ix = _mm512_cvttps_epi32(flx);
    const __m512i iy = _mm512_cvttps_epi32(fly);
    // At the last column fx is 0 and at the last row fy is 0 (the position was clamped), so
    // reading the edge pixel twice gives exactly the one-sided formulas. A pixel and its right
    // neighbour are read as one pair; in the last column the pair starts one to the left and
    // its right pixel is both c00 and c10, as the scalar formula reads them.
    const __m512i iy1 = _mm512_min_epi32(_mm512_add_epi32(iy, _mm512_set1_epi32(1)), side.lastRow);
    const __mmask16 lastColumn = _mm512_cmpeq_epi32_mask(ix, side.lastColumn);
    const __m512i pairX = _mm512_min_epi32(ix, side.pairColumn);
    ReadPairs(_mm512_add_epi32(_mm512_mullo_epi32(iy, side.width), pairX), side.base, side.total,
              t.p00, t.p10);
    ReadPairs(_mm512_add_epi32(_mm512_mullo_epi32(iy1, side.width), pairX), side.base, side.total,
              t.p01, t.p11);
    t.p00 = _mm512_mask_mov_epi32(t.p00, lastColumn, t.p10);
    t.p01 = _mm512_mask_mov_epi32(t.p01, lastColumn, t.p11);
    return t;
}

// The sample of fetched pixels: its channels, or when Packed the pixels.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX512 inline __m512i Colours16(const Texels16& t, Channels16* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!Bilinear) {
        if (!Packed)
            for (int k = 0; k < Count; ++k)
                channels->c[k] = _mm512_cvtepi32_ps(Channel16(t.p00, 8 * k));
        return t.p00;
    }
    const __m512 fx = t.fx, fy = t.fy;
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 gx = _mm512_sub_ps(one, fx);
    const __m512 gy = _mm512_sub_ps(one, fy);
    const __m512i p00 = t.p00, p10 = t.p10, p01 = t.p01, p11 = t.p11;
    __m512i result = _mm512_setzero_si512();
    for (int k = 0; k < Count; ++k) {
        const int shift = 8 * k;
        const __m512 c00 = _mm512_cvtepi32_ps(Channel16(p00, shift));
        const __m512 c10 = _mm512_cvtepi32_ps(Channel16(p10, shift));
        const __m512 c01 = _mm512_cvtepi32_ps(Channel16(p01, shift));
        const __m512 c11 = _mm512_cvtepi32_ps(Channel16(p11, shift));
        const __m512 top = _mm512_add_ps(_mm512_mul_ps(c11, fx), _mm512_mul_ps(c01, gx));
        const __m512 bottom = _mm512_add_ps(_mm512_mul_ps(c10, fx), _mm512_mul_ps(c00, gx));
        const __m512 v = _mm512_add_ps(_mm512_mul_ps(top, fy), _mm512_mul_ps(bottom, gy));
        // Convex weights of values 0..255 stay within 0..255.99, so no clamp is needed.
        if (Packed)
            result = _mm512_or_si512(result, _mm512_slli_epi32(_mm512_cvttps_epi32(v), shift));
        else
            channels->c[k] = _mm512_roundscale_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
    return result;
}

// The colours of a sampled side at clamped positions: a nearest sample as the pixel read (its
// channels split on request), a bilinear sample as its channels, which the morph mix takes as
// they are (packing them into pixels and splitting them again cost a shift, an or and a
// shuffle per channel and side). Returns the pixels when the sample is not split into
// channels.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX512 inline __m512i Sample16(const Picture16& side, __m512 sx, __m512 sy,
                                        Channels16* channels) {
    return Colours16<Alpha, Bilinear, Packed>(Fetch16<Bilinear>(side, sx, sy), channels);
}

// The colours of one side at the weights; the background where the side is not sampled.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX512 inline __m512i SideColours16(const Side16& side, const Weights16& w,
                                             __m512i background, Channels16* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!side.picture.sampled) {
        if (!Packed)
            for (int k = 0; k < Count; ++k)
                channels->c[k] = _mm512_cvtepi32_ps(Channel16(background, 8 * k));
        return background;
    }
    __m512 sx, sy;
    Position16(side.picture, side.corners, w, sx, sy);
    return Sample16<Alpha, Bilinear, Packed>(side.picture, sx, sy, channels);
}

// The triangle's blend constants, widened to double once.
struct Blend16 {
    int dotCount;
    bool isDot[3];
    __m512d fade[3];
    __m512d meanFade;
    __m512d t;
};

TAVROLIN_AVX512 inline Blend16 PrepareBlend(const Triangle& tri, double t) {
    Blend16 blend;
    blend.dotCount = tri.dotCount;
    for (int i = 0; i < 3; ++i) {
        blend.isDot[i] = tri.isDot[i];
        blend.fade[i] = _mm512_set1_pd(tri.fade[i]);
    }
    blend.meanFade = _mm512_set1_pd(tri.meanFade);
    blend.t = _mm512_set1_pd(t);
    return blend;
}

TAVROLIN_AVX512 inline __m512d BlendFactor8(const Blend16& c, const __m512d w[3]) {
    if (c.dotCount == 3) {
        return _mm512_add_pd(
            _mm512_add_pd(_mm512_mul_pd(w[0], c.fade[0]), _mm512_mul_pd(w[1], c.fade[1])),
            _mm512_mul_pd(w[2], c.fade[2]));
    }
    if (c.dotCount == 0) return c.t;
    __m512d b = _mm512_setzero_pd();
    __m512d k = _mm512_setzero_pd();
    for (int i = 0; i < 3; ++i) {
        if (c.isDot[i])
            b = _mm512_add_pd(b, _mm512_mul_pd(w[i], c.fade[i]));
        else
            k = _mm512_add_pd(k, w[i]);
    }
    return _mm512_add_pd(b, _mm512_mul_pd(c.meanFade, k));
}

TAVROLIN_AVX512 inline __m256i Mix8(__m256 a, __m256 bColour, __m512d blend, __m512d rest) {
    __m512d v = _mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(bColour), blend),
                              _mm512_mul_pd(_mm512_cvtps_pd(a), rest));
    v = _mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255.0));
    return _mm512_cvttpd_epi32(v);
}

// The upper eight lanes of v.
TAVROLIN_AVX512 inline __m256 UpperHalf(__m512 v) {
    return _mm256_castsi256_ps(_mm512_extracti64x4_epi64(_mm512_castps_si512(v), 1));
}

TAVROLIN_AVX512 inline __m512i MixChannel16(__m512 ca, __m512 cb, const __m512d blend[2],
                                            const __m512d rest[2]) {
    const __m256i lo =
        Mix8(_mm512_castps512_ps256(ca), _mm512_castps512_ps256(cb), blend[0], rest[0]);
    const __m256i hi = Mix8(UpperHalf(ca), UpperHalf(cb), blend[1], rest[1]);
    return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
}

// Barycentric weights of the points x of one row; q are the row factors.
TAVROLIN_AVX512 inline Weights16 WeightsAt(const __m512 q[3], const __m512i X[3], __m512i x) {
    const __m512 d0 = _mm512_cvtepi32_ps(_mm512_sub_epi32(X[0], x));
    const __m512 d1 = _mm512_cvtepi32_ps(_mm512_sub_epi32(X[1], x));
    const __m512 d2 = _mm512_cvtepi32_ps(_mm512_sub_epi32(X[2], x));
    Weights16 w;
    w.w0 = _mm512_sub_ps(_mm512_mul_ps(q[2], d1), _mm512_mul_ps(q[1], d2));
    w.w1 = _mm512_sub_ps(_mm512_mul_ps(q[0], d2), _mm512_mul_ps(q[2], d0));
    w.w2 = _mm512_sub_ps(_mm512_mul_ps(q[1], d0), _mm512_mul_ps(q[0], d1));
    return w;
}

TAVROLIN_AVX512 inline __m512d WidenLow(__m512 v) {
    return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}

TAVROLIN_AVX512 inline __m512d WidenHigh(__m512 v) {
    return _mm512_cvtps_pd(UpperHalf(v));
}

// Blend factors of sixteen points, as two vectors of eight doubles.
TAVROLIN_AVX512 inline void BlendFactors16(const Blend16& c, const Weights16& w, __m512d blend[2]) {
    const __m512d wLo[3] = {WidenLow(w.w0), WidenLow(w.w1), WidenLow(w.w2)};
    const __m512d wHi[3] = {WidenHigh(w.w0), WidenHigh(w.w1), WidenHigh(w.w2)};
    blend[0] = BlendFactor8(c, wLo);
    blend[1] = BlendFactor8(c, wHi);
}

// How near a whole number a mix in float may lie and still be taken for the mix in double: for
// blend factors within -1..2, A + (B - A) x b in float, with b rounded to float, lies within
// 1.1e-4 of B x b + A x (1 - b) in double (see the eight-lane sibling's NearWhole).
constexpr float NearWhole = 1.0f / 4096.0f;

// One channel of sixteen points mixed in float, clamped into 0..255 and truncated: clamping
// first gives what truncating, then clamping, gives, as the scalar path does.
TAVROLIN_AVX512 inline __m512i FloatChannel16(__m512 v) {
    return _mm512_cvttps_epi32(
        _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(255.0f)));
}

// A morph's output colours from the channels of both sides and the blend factors: each channel's
// mix in float, and in double as the scalar path mixes it where the float may not tell its whole
// part (for the channel's lanes together; about one channel of sixteen points in fifteen). With
// the processor's halves of a 512-bit unit each doing the work of a vector, the mix in double
// throughout took twice the float mix's operations.
template <bool Alpha>
TAVROLIN_AVX512 inline __m512i MixColours16(const Channels16& a, const Channels16& b,
                                            const __m512d blend[2], __m512i threshold,
                                            __m512i background) {
    constexpr int Count = Alpha ? 4 : 3;
    const __m512 factor = _mm512_castsi512_ps(
        _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_castps_si256(_mm512_cvtpd_ps(blend[0]))),
                           _mm256_castps_si256(_mm512_cvtpd_ps(blend[1])), 1));
    // Ordered comparisons: a factor that is not a number is not usable either.
    const __mmask16 usable = _mm512_cmp_ps_mask(factor, _mm512_set1_ps(-1.0f), _CMP_GE_OQ) &
                             _mm512_cmp_ps_mask(factor, _mm512_set1_ps(2.0f), _CMP_LE_OQ);
    const __m512 near = _mm512_set1_ps(NearWhole);
    constexpr int Nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    __m512i channel[4];
    bool doubles = false;
    __m512d rest[2];
    for (int k = 0; k < Count; ++k) {
        const __m512 v =
            _mm512_add_ps(a.c[k], _mm512_mul_ps(_mm512_sub_ps(b.c[k], a.c[k]), factor));
        const __m512 off = _mm512_abs_ps(_mm512_sub_ps(v, _mm512_roundscale_ps(v, Nearest)));
        if ((_mm512_cmp_ps_mask(off, near, _CMP_GT_OQ) & usable) == 0xFFFF) {
            channel[k] = FloatChannel16(v);
            continue;
        }
        if (!doubles) {
            const __m512d one = _mm512_set1_pd(1.0);
            rest[0] = _mm512_sub_pd(one, blend[0]);
            rest[1] = _mm512_sub_pd(one, blend[1]);
            doubles = true;
        }
        channel[k] = MixChannel16(a.c[k], b.c[k], blend, rest);
    }
    __m512i result = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi32(channel[2], 16), _mm512_slli_epi32(channel[1], 8)),
        channel[0]);
    if (Alpha) {
        const __m512i alpha = channel[Count - 1];
        const __mmask16 low = _mm512_cmpgt_epi32_mask(threshold, alpha);
        result = _mm512_mask_blend_epi32(low, _mm512_or_si512(result, _mm512_slli_epi32(alpha, 24)),
                                         background);
    }
    return result;
}

// A warp's colour becomes the background where its alpha is under the threshold.
template <bool Alpha>
TAVROLIN_AVX512 inline __m512i WarpColours16(__m512i colour, __m512i threshold,
                                             __m512i background) {
    if (!Alpha) return colour;
    const __mmask16 low = _mm512_cmpgt_epi32_mask(threshold, _mm512_srli_epi32(colour, 24));
    return _mm512_mask_blend_epi32(low, colour, background);
}

TAVROLIN_AVX512 inline __m512i LaneIndices() {
    return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

template <bool Alpha, bool Bilinear, bool Warp>
TAVROLIN_AVX512 int ShadeRow16(const Context& cx, const Triangle& tri, float q0, float q1, float q2,
                               int x0, int step, int count, uint32_t* out) {
    const MeshKernelInput& in = *cx.input;
    const __m512 q[3] = {_mm512_set1_ps(q0), _mm512_set1_ps(q1), _mm512_set1_ps(q2)};
    const __m512i X[3] = {_mm512_set1_epi32(tri.X[0]), _mm512_set1_epi32(tri.X[1]),
                          _mm512_set1_epi32(tri.X[2])};
    const __m512i lanes = _mm512_mullo_epi32(LaneIndices(), _mm512_set1_epi32(step));
    const __m512i background = _mm512_set1_epi32(static_cast<int>(cx.background));
    const __m512i threshold = _mm512_set1_epi32(in.options.alphaThreshold);
    // A warp shows picture A when it is drawn, else picture B; a morph samples both.
    const bool warpFromB = Warp && !in.pictureA.draw;
    Side16 sideA, sideB;
    sideA.picture.sampled = false;
    sideB.picture.sampled = false;
    if (!warpFromB) PrepareSide(sideA, in.pictureA, tri.ax, tri.ay);
    if (!Warp || warpFromB) PrepareSide(sideB, in.pictureB, tri.bx, tri.by);
    const Blend16 blendConstants = PrepareBlend(tri, in.t);
    for (int done = 0; done < count; done += 16) {
        const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0 + done * step), lanes);
        const Weights16 w = WeightsAt(q, X, x);
        __m512i result;
        if (Warp) {
            result = WarpColours16<Alpha>(SideColours16<Alpha, Bilinear, true>(
                                              warpFromB ? sideB : sideA, w, background, nullptr),
                                          threshold, background);
        } else {
            Channels16 a, b;
            SideColours16<Alpha, Bilinear, false>(sideA, w, background, &a);
            SideColours16<Alpha, Bilinear, false>(sideB, w, background, &b);
            __m512d blend[2];
            BlendFactors16(blendConstants, w, blend);
            result = MixColours16<Alpha>(a, b, blend, threshold, background);
        }
        const int left = count - done;
        // The last lanes may lie past the span; their sample positions were clamped into the
        // pictures like any other, so computing them was safe, but they are not stored.
        const __mmask16 keep =
            left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
        _mm512_mask_storeu_epi32(out + done, keep, result);
    }
    return count;
}

// Lanes 0, last / 2, last and last again, for each last lane.
alignas(16) constexpr int EndLanes[16][4] = {
    {0, 0, 0, 0},   {0, 0, 1, 1},   {0, 1, 2, 2},   {0, 1, 3, 3},  {0, 2, 4, 4},   {0, 2, 5, 5},
    {0, 3, 6, 6},   {0, 3, 7, 7},   {0, 4, 8, 8},   {0, 4, 9, 9},  {0, 5, 10, 10}, {0, 5, 11, 11},
    {0, 6, 12, 12}, {0, 6, 13, 13}, {0, 7, 14, 14}, {0, 7, 15, 15}};

// Asks the cache for the pixels that lanes 0 and `last` will read PrefetchRowsAhead rows further
// down: both rows of their pairs at the positions moved by `ahead` (the change in x and y over
// those rows) and clamped into the picture. Neighbouring lanes read the same lines or the ones
// between; the points of short spans, which asking span by span left out as too costly, are
// asked for too. Where the triangle is steep in the picture (its sixteen points cross rows), the
// middle lane's are asked for as well: the end lanes alone left the rows between to be waited for
// (a frame of a torn mesh drew 4 to 8 % slower), and asking for it everywhere made a frame of ten
// thousand dots a few per cent slower. The three lanes are worked out in a quarter of a vector,
// not stored and read back. Only a hint: nothing is read.
TAVROLIN_AVX512 inline void PrefetchAhead(const Picture16& pic, __m512 sx, __m512 sy,
                                          const __m512 ahead[2], int last, bool steep) {
    const __m512i pick =
        _mm512_castsi128_si512(_mm_load_si128(reinterpret_cast<const __m128i*>(EndLanes[last])));
    __m128 x = _mm512_castps512_ps128(_mm512_permutexvar_ps(pick, sx));
    __m128 y = _mm512_castps512_ps128(_mm512_permutexvar_ps(pick, sy));
    x = _mm_min_ps(_mm_max_ps(_mm_add_ps(x, _mm512_castps512_ps128(ahead[0])), _mm_setzero_ps()),
                   _mm512_castps512_ps128(pic.maxX));
    y = _mm_min_ps(_mm_max_ps(_mm_add_ps(y, _mm512_castps512_ps128(ahead[1])), _mm_setzero_ps()),
                   _mm512_castps512_ps128(pic.maxY));
    const __m128i iy = _mm_cvttps_epi32(y);
    const __m128i width = _mm512_castsi512_si128(pic.width);
    const __m128i top = _mm_add_epi32(_mm_mullo_epi32(iy, width), _mm_cvttps_epi32(x));
    const __m128i below = _mm_cmplt_epi32(iy, _mm512_castsi512_si128(pic.lastRow));
    const __m128i bottom = _mm_add_epi32(top, _mm_and_si128(below, width));
    const char* const base = reinterpret_cast<const char*>(pic.base);
    auto ask = [base](int pixel) {
        _mm_prefetch(base + 4 * static_cast<int64_t>(pixel), _MM_HINT_T0);
    };
    ask(_mm_cvtsi128_si32(top));
    ask(_mm_cvtsi128_si32(bottom));
    ask(_mm_extract_epi32(top, 2));
    ask(_mm_extract_epi32(bottom, 2));
    if (steep) {
        ask(_mm_extract_epi32(top, 1));
        ask(_mm_extract_epi32(bottom, 1));
    }
}

// Positions for the lanes from `at` on, which the second pass's last vector, and the vector
// read ahead of it, may reach past what the first stored: the last point's, which lie in the
// picture and keep the vector's reads together (positions of 0 sent the last vector of every batch
// to the gathers).
TAVROLIN_AVX512 inline void PadPositions(float* sx, float* sy, int at) {
    const __m512 x = _mm512_set1_ps(at > 0 ? sx[at - 1] : 0.0f);
    const __m512 y = _mm512_set1_ps(at > 0 ? sy[at - 1] : 0.0f);
    for (float* pad : {sx + at, sx + at + 16}) _mm512_storeu_ps(pad, x);
    for (float* pad : {sy + at, sy + at + 16}) _mm512_storeu_ps(pad, y);
}

// The pixels of one side for the sixteen points the first pass stored at `at`.
template <bool Bilinear>
TAVROLIN_AVX512 inline Texels16 FetchStored16(const Picture16& pic, const float* sx,
                                              const float* sy, int at) {
    return Fetch16<Bilinear>(pic, _mm512_loadu_ps(sx + at), _mm512_loadu_ps(sy + at));
}

// The colours of one side from its fetched pixels, or the background where it is not sampled.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX512 inline __m512i FetchedColours16(const Picture16& pic, const Texels16& texels,
                                                __m512i background, Channels16* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!pic.sampled) {
        if (!Packed)
            for (int k = 0; k < Count; ++k)
                channels->c[k] = _mm512_cvtepi32_ps(Channel16(background, 8 * k));
        return background;
    }
    return Colours16<Alpha, Bilinear, Packed>(texels, channels);
}

// Copies count colours, sixteen at a time.
TAVROLIN_AVX512 inline void CopyColours(uint32_t* to, const uint32_t* from, int count) {
    for (int k = 0; k < count; k += 16) {
        const int left = count - k;
        const __mmask16 keep =
            left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
        _mm512_mask_storeu_epi32(to + k, keep, _mm512_maskz_loadu_epi32(keep, from + k));
    }
}

// Position16 for the kept lanes of eight points, stored.
TAVROLIN_AVX512 inline void StoreShortPositions(const Picture16& pic, const float* px,
                                                const float* py, __m256 w0, __m256 w1, __m256 w2,
                                                __mmask8 keep, float* toX, float* toY) {
    __m256 sx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w2, _mm256_set1_ps(px[2])),
                                            _mm256_mul_ps(w1, _mm256_set1_ps(px[1]))),
                              _mm256_mul_ps(w0, _mm256_set1_ps(px[0])));
    __m256 sy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w2, _mm256_set1_ps(py[2])),
                                            _mm256_mul_ps(w1, _mm256_set1_ps(py[1]))),
                              _mm256_mul_ps(w0, _mm256_set1_ps(py[0])));
    sx = _mm256_min_ps(_mm256_max_ps(sx, _mm256_setzero_ps()), _mm512_castps512_ps256(pic.maxX));
    sy = _mm256_min_ps(_mm256_max_ps(sy, _mm256_setzero_ps()), _mm512_castps512_ps256(pic.maxY));
    _mm256_mask_storeu_ps(toX, keep, sx);
    _mm256_mask_storeu_ps(toY, keep, sy);
}

// The positions and blend factors of a batch's short spans (at most eight points each), half a
// vector at a time, stored lane by lane after the whole vectors of the other spans: with the
// formulas of the sixteen-lane path, which its lanes give bit for bit. No pixels are asked for
// ahead: a short span reads next to the lines that the spans beside it ask for.
template <bool Warp>
TAVROLIN_AVX512 void FirstPassShort(const Context& cx, int y, SpanBatch& batch,
                                    const Picture16& pictureA, const Picture16& pictureB) {
    float* const ax = batch.positions.data();
    float* const ay = ax + SpanBatch::Stride;
    float* const bx = ay + SpanBatch::Stride;
    float* const by = bx + SpanBatch::Stride;
    double* const blends = batch.blends.data();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const SpanBatch::Entry* const spans = batch.shortSpans.data();
    for (int s = 0, used = batch.shortUsed; s < used; ++s) {
        const int left = spans[s].left, count = spans[s].count, at = spans[s].at;
        const Triangle& tri = *spans[s].tri;
        const __m256 q[3] = {_mm256_set1_ps(static_cast<float>(tri.Y[0] - y) * tri.r),
                             _mm256_set1_ps(static_cast<float>(tri.Y[1] - y) * tri.r),
                             _mm256_set1_ps(static_cast<float>(tri.Y[2] - y) * tri.r)};
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(left), lanes);
        const __m256 d0 = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(tri.X[0]), x));
        const __m256 d1 = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(tri.X[1]), x));
        const __m256 d2 = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(tri.X[2]), x));
        const __m256 w0 = _mm256_sub_ps(_mm256_mul_ps(q[2], d1), _mm256_mul_ps(q[1], d2));
        const __m256 w1 = _mm256_sub_ps(_mm256_mul_ps(q[0], d2), _mm256_mul_ps(q[2], d0));
        const __m256 w2 = _mm256_sub_ps(_mm256_mul_ps(q[1], d0), _mm256_mul_ps(q[0], d1));
        const __mmask8 keep = static_cast<__mmask8>((1u << count) - 1);
        if (pictureA.sampled)
            StoreShortPositions(pictureA, tri.ax, tri.ay, w0, w1, w2, keep, ax + at, ay + at);
        if (pictureB.sampled)
            StoreShortPositions(pictureB, tri.bx, tri.by, w0, w1, w2, keep, bx + at, by + at);
        if (!Warp) {
            const __m512d w[3] = {_mm512_cvtps_pd(w0), _mm512_cvtps_pd(w1), _mm512_cvtps_pd(w2)};
            _mm512_mask_storeu_pd(blends + at, keep,
                                  BlendFactor8(PrepareBlend(tri, cx.input->t), w));
        }
    }
}

// The batch in two passes. The first goes span by span in column order and stores each
// point's clamped positions and blend factor, one after another; the second samples and mixes
// them sixteen at a time across span ends, so that only the last vector of the batch has idle
// lanes and the per-triangle constants are set up once per span for the cheap part only. The
// colours are then copied to the row.
template <bool Alpha, bool Bilinear, bool Warp>
TAVROLIN_AVX512 void ShadeBatch16(const Context& cx, int y, SpanBatch& batch, uint32_t* line) {
    const MeshKernelInput& in = *cx.input;
    const bool warpFromB = Warp && !in.pictureA.draw;
    Picture16 pictureA, pictureB;
    pictureA.sampled = false;
    pictureB.sampled = false;
    if (!warpFromB) PreparePicture(pictureA, in.pictureA);
    if (!Warp || warpFromB) PreparePicture(pictureB, in.pictureB);
    float* const ax = batch.positions.data();
    float* const ay = ax + SpanBatch::Stride;
    float* const bx = ay + SpanBatch::Stride;
    float* const by = bx + SpanBatch::Stride;
    double* const blends = batch.blends.data();
    const bool prefetch = batch.prefetch;
    const __m512i lanes = LaneIndices();
    const SpanBatch::Entry* const spans = batch.spans.data();
    for (int s = 0, used = batch.used; s < used; ++s) {
        // Copied: the stores below may alias the entry, which would be read again after each.
        const int left = spans[s].left, count = spans[s].count, at = spans[s].at;
        const Triangle& tri = *spans[s].tri;
        const __m512 q[3] = {_mm512_set1_ps(static_cast<float>(tri.Y[0] - y) * tri.r),
                             _mm512_set1_ps(static_cast<float>(tri.Y[1] - y) * tri.r),
                             _mm512_set1_ps(static_cast<float>(tri.Y[2] - y) * tri.r)};
        const __m512i X[3] = {_mm512_set1_epi32(tri.X[0]), _mm512_set1_epi32(tri.X[1]),
                              _mm512_set1_epi32(tri.X[2])};
        Corners16 cornersA, cornersB;
        if (pictureA.sampled) PrepareCorners(cornersA, tri.ax, tri.ay);
        if (pictureB.sampled) PrepareCorners(cornersB, tri.bx, tri.by);
        Blend16 blendConstants;
        if (!Warp) blendConstants = PrepareBlend(tri, in.t);
        // How far the positions move over PrefetchRowsAhead rows (a sample row is one row here).
        constexpr float Rows = static_cast<float>(PrefetchRowsAhead);
        const __m512 aheadA[2] = {_mm512_set1_ps(Rows * tri.plane[0][2]),
                                  _mm512_set1_ps(Rows * tri.plane[1][2])};
        const __m512 aheadB[2] = {_mm512_set1_ps(Rows * tri.plane[2][2]),
                                  _mm512_set1_ps(Rows * tri.plane[3][2])};
        // Whole vectors: the lanes past the span are overwritten by the next span's points
        // or lie past the batch's last point.
        for (int done = 0; done < count; done += 16) {
            const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(left + done), lanes);
            const Weights16 w = WeightsAt(q, X, x);
            const int k = at + done;
            const int lastLane = std::min(15, count - done - 1);
            // A vector of fewer than nine points (a short span, or a span's short last vector)
            // reads next to the lines that the spans beside it ask for: asking again cost more
            // than it spared, with ten thousand dots a tenth of the frame. Written out at both
            // sides: as one flag kept for both, the loop compiled 1-2 % slower with many dots.
            __m512 sx, sy;
            if (pictureA.sampled) {
                Position16(pictureA, cornersA, w, sx, sy);
                _mm512_storeu_ps(ax + k, sx);
                _mm512_storeu_ps(ay + k, sy);
                if (prefetch && lastLane >= 8)
                    PrefetchAhead(pictureA, sx, sy, aheadA, lastLane, tri.steep[0]);
            }
            if (pictureB.sampled) {
                Position16(pictureB, cornersB, w, sx, sy);
                _mm512_storeu_ps(bx + k, sx);
                _mm512_storeu_ps(by + k, sy);
                if (prefetch && lastLane >= 8)
                    PrefetchAhead(pictureB, sx, sy, aheadB, lastLane, tri.steep[1]);
            }
            if (!Warp) {
                __m512d blend[2];
                BlendFactors16(blendConstants, w, blend);
                _mm512_storeu_pd(blends + k, blend[0]);
                _mm512_storeu_pd(blends + k + 8, blend[1]);
            }
        }
    }
    FirstPassShort<Warp>(cx, y, batch, pictureA, pictureB);
    const int points = batch.points;
    if (pictureA.sampled) PadPositions(ax, ay, points);
    if (pictureB.sampled) PadPositions(bx, by, points);
    const __m512i background = _mm512_set1_epi32(static_cast<int>(cx.background));
    const __m512i threshold = _mm512_set1_epi32(in.options.alphaThreshold);
    // A batch of one run, the points of spans that touch (most rows), writes its colours straight
    // into the row, the last vector only its lanes up to the run's end; else the colours are
    // copied run by run.
    const bool direct =
        batch.runCount == 1 && batch.runs[0].at == 0 && batch.runs[0].count == points;
    uint32_t* const colours = direct ? line + batch.runs[0].left : batch.colours.data();
    // Each vector's pixels are read before the vector before it is worked out and mixed (the
    // positions are padded two vectors past the last point), so that the reads wait on no
    // arithmetic.
    const Picture16& warped = warpFromB ? pictureB : pictureA;
    const float* const wx = warpFromB ? bx : ax;
    const float* const wy = warpFromB ? by : ay;
    Texels16 nextA{}, nextB{};
    if (Warp) {
        if (warped.sampled) nextA = FetchStored16<Bilinear>(warped, wx, wy, 0);
    } else {
        if (pictureA.sampled) nextA = FetchStored16<Bilinear>(pictureA, ax, ay, 0);
        if (pictureB.sampled) nextB = FetchStored16<Bilinear>(pictureB, bx, by, 0);
    }
    for (int k = 0; k < points; k += 16) {
        const Texels16 texelsA = nextA, texelsB = nextB;
        __m512i result;
        if (Warp) {
            if (warped.sampled) nextA = FetchStored16<Bilinear>(warped, wx, wy, k + 16);
            result = WarpColours16<Alpha>(
                FetchedColours16<Alpha, Bilinear, true>(warped, texelsA, background, nullptr),
                threshold, background);
        } else {
            if (pictureA.sampled) nextA = FetchStored16<Bilinear>(pictureA, ax, ay, k + 16);
            if (pictureB.sampled) nextB = FetchStored16<Bilinear>(pictureB, bx, by, k + 16);
            Channels16 a, b;
            FetchedColours16<Alpha, Bilinear, false>(pictureA, texelsA, background, &a);
            FetchedColours16<Alpha, Bilinear, false>(pictureB, texelsB, background, &b);
            const __m512d blend[2] = {_mm512_loadu_pd(blends + k), _mm512_loadu_pd(blends + k + 8)};
            result = MixColours16<Alpha>(a, b, blend, threshold, background);
        }
        if (!direct || points - k >= 16)
            _mm512_storeu_si512(colours + k, result);
        else
            _mm512_mask_storeu_epi32(colours + k, static_cast<__mmask16>((1u << (points - k)) - 1),
                                     result);
    }
    if (direct) return;
    for (int r = 0; r < batch.runCount; ++r) {
        const SpanBatch::Run& run = batch.runs[static_cast<size_t>(r)];
        CopyColours(line + run.left, colours + run.at, run.count);
    }
}

// x of sixteen edges at row y as EdgeX finds it: truncated toward zero, the ends of the int
// range where the edge lies beyond them.
TAVROLIN_AVX512 inline __m512i EdgeX16(__m512 slope, __m512 intercept, __m512 y) {
    const __m512 v = _mm512_add_ps(_mm512_mul_ps(slope, y), intercept);
    const __mmask16 low = _mm512_cmp_ps_mask(v, _mm512_set1_ps(-2147483520.0f), _CMP_NGT_UQ);
    const __mmask16 high = _mm512_cmp_ps_mask(v, _mm512_set1_ps(2147483520.0f), _CMP_GE_OQ);
    __m512i x = _mm512_cvttps_epi32(v);
    x = _mm512_mask_mov_epi32(x, low, _mm512_set1_epi32(INT32_MIN));
    return _mm512_mask_mov_epi32(x, high, _mm512_set1_epi32(INT32_MAX));
}

// The spans of sample row y, sixteen triangles at a time, as RowSpan finds them without blocks.
TAVROLIN_AVX512 int FindSpans16(const BandEdges& e, int y, int clipLeft, int clipRight, int* index,
                                int* left, int* count) {
    const __m512i row = _mm512_set1_epi32(y);
    const __m512 rowF = _mm512_set1_ps(static_cast<float>(y));
    const __m512i firstColumn = _mm512_set1_epi32(clipLeft);
    const __m512i lastColumn = _mm512_set1_epi32(clipRight - 1);
    int found = 0;
    for (int i = 0; i < e.count; i += 16) {
        __mmask16 drawn = _mm512_cmple_epi32_mask(_mm512_loadu_si512(e.firstRow.data() + i), row) &
                          _mm512_cmpge_epi32_mask(_mm512_loadu_si512(e.lastRow.data() + i), row);
        if (drawn == 0) continue;
        // The short edge from the first vertex down to the middle one's row, then the other.
        const __mmask16 upper =
            _mm512_cmple_epi32_mask(row, _mm512_loadu_si512(e.middleRow.data() + i));
        const __m512 slopeShort = _mm512_mask_blend_ps(upper, _mm512_loadu_ps(e.slope12.data() + i),
                                                       _mm512_loadu_ps(e.slope01.data() + i));
        const __m512 interceptShort =
            _mm512_mask_blend_ps(upper, _mm512_loadu_ps(e.intercept12.data() + i),
                                 _mm512_loadu_ps(e.intercept01.data() + i));
        const __m512i xLong = EdgeX16(_mm512_loadu_ps(e.slopeLong.data() + i),
                                      _mm512_loadu_ps(e.interceptLong.data() + i), rowF);
        const __m512i xShort = EdgeX16(slopeShort, interceptShort, rowF);
        const __m512i middleLeft = _mm512_loadu_si512(e.middleLeft.data() + i);
        const __mmask16 shortLeft = _mm512_test_epi32_mask(middleLeft, middleLeft);
        __m512i l = _mm512_mask_blend_epi32(shortLeft, xLong, xShort);
        __m512i r = _mm512_mask_blend_epi32(shortLeft, xShort, xLong);
        r = _mm512_min_epi32(r, lastColumn);
        drawn &= _mm512_cmple_epi32_mask(l, r);
        l = _mm512_max_epi32(l, firstColumn);
        drawn &= _mm512_cmple_epi32_mask(l, r);
        const __m512i n = _mm512_add_epi32(_mm512_sub_epi32(r, l), _mm512_set1_epi32(1));
        const __m512i lane = _mm512_add_epi32(LaneIndices(), _mm512_set1_epi32(i));
        _mm512_storeu_si512(index + found, _mm512_maskz_compress_epi32(drawn, lane));
        _mm512_storeu_si512(left + found, _mm512_maskz_compress_epi32(drawn, l));
        _mm512_storeu_si512(count + found, _mm512_maskz_compress_epi32(drawn, n));
        found += __builtin_popcount(drawn);
    }
    return found;
}

// RowPieces sixteen columns at a time: each span's columns marked with masked stores, and the
// columns where the owner changes packed into the lists.
TAVROLIN_AVX512 int RowPieces16(RowSpans spans, int clipLeft, int width, int* owners, int* start,
                                int* owner) {
    for (int i = 0; i < spans.found; ++i) {
        const __m512i mark = _mm512_set1_epi32(spans.base + i);
        int* const columns = owners + (spans.left[i] - clipLeft);
        const int count = spans.count[i];
        // The first two vectors' stores always, masked, so that how long a span is sends no
        // branch astray: with many dots a row's spans are one or two vectors long in turn.
        auto keep = [count](int k) {
            return static_cast<__mmask16>((1u << std::clamp(count - k, 0, 16)) - 1);
        };
        _mm512_mask_storeu_epi32(columns, keep(0), mark);
        _mm512_mask_storeu_epi32(columns + 16, keep(16), mark);
        for (int k = 32; k < count; k += 16) _mm512_mask_storeu_epi32(columns + k, keep(k), mark);
    }
    const __m512i lanes = LaneIndices();
    const __m512i none = _mm512_set1_epi32(NoOwner);
    const __m512i base = _mm512_set1_epi32(spans.base);
    // Before the first column: a value no column has, so that a piece starts there.
    __m512i previous = _mm512_set1_epi32(NoOwner - 1);
    int pieces = 0;
    for (int c = 0; c < width; c += 16) {
        const __m512i marks = _mm512_loadu_si512(owners + c);
        const __m512i current = _mm512_mask_mov_epi32(_mm512_sub_epi32(marks, base),
                                                      _mm512_cmplt_epi32_mask(marks, base), none);
        // Lane i holds the owner of column c + i - 1.
        const __m512i before = _mm512_alignr_epi32(current, previous, 15);
        const int left = width - c;
        const __mmask16 inside =
            left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
        const __mmask16 changes = _mm512_mask_cmpneq_epi32_mask(inside, current, before);
        _mm512_storeu_si512(
            start + pieces,
            _mm512_maskz_compress_epi32(changes, _mm512_add_epi32(lanes, _mm512_set1_epi32(c))));
        _mm512_storeu_si512(owner + pieces, _mm512_maskz_compress_epi32(changes, current));
        pieces += __builtin_popcount(changes);
        previous = current;
    }
    start[pieces] = width;
    return pieces;
}

}  // namespace

VectorRowFn SelectAvx512Row(bool alpha, bool bilinear, bool warp) {
    const int key = (alpha ? 4 : 0) | (bilinear ? 2 : 0) | (warp ? 1 : 0);
    switch (key) {
        case 0:
            return ShadeRow16<false, false, false>;
        case 1:
            return ShadeRow16<false, false, true>;
        case 2:
            return ShadeRow16<false, true, false>;
        case 3:
            return ShadeRow16<false, true, true>;
        case 4:
            return ShadeRow16<true, false, false>;
        case 5:
            return ShadeRow16<true, false, true>;
        case 6:
            return ShadeRow16<true, true, false>;
        default:
            return ShadeRow16<true, true, true>;
    }
}

VectorBatchFn SelectAvx512Batch(bool alpha, bool bilinear, bool warp) {
    const int key = (alpha ? 4 : 0) | (bilinear ? 2 : 0) | (warp ? 1 : 0);
    switch (key) {
        case 0:
            return ShadeBatch16<false, false, false>;
        case 1:
            return ShadeBatch16<false, false, true>;
        case 2:
            return ShadeBatch16<false, true, false>;
        case 3:
            return ShadeBatch16<false, true, true>;
        case 4:
            return ShadeBatch16<true, false, false>;
        case 5:
            return ShadeBatch16<true, false, true>;
        case 6:
            return ShadeBatch16<true, true, false>;
        default:
            return ShadeBatch16<true, true, true>;
    }
}

VectorSpansFn SelectAvx512Spans() {
    return FindSpans16;
}

VectorPiecesFn SelectAvx512Pieces() {
    return RowPieces16;
}

}  // namespace mesh_kernel
