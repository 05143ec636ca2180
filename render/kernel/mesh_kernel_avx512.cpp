// AVX-512 sibling of the rasteriser's per-pixel work: sixteen sample points at a time, with
// the operations, order and precision of the scalar formulas, so the bytes are the same.
// The functions carry their own target and run only where the processor reports AVX-512 F
// and BW. No fused multiply-add is used.

// GCC 12 warns about the deliberately undefined vectors inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "render/kernel/mesh_kernel_internal.h"

namespace mesh_kernel {

namespace {

#define TAVROLIN_AVX512 __attribute__((target("avx512f,avx512bw")))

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

// Per-row constants of one side, set up once before the lanes loop (the stores to the output
// could otherwise alias them and force reloads in every iteration). Left uninitialised where
// unused: zeroing them cost a memset on every span.
struct Side16 {
    bool sampled;  // drawn and with a bitmap; else the side is the background
    __m512 px[3], py[3];
    __m512 maxX, maxY;
    __m512i width, lastColumn, pairColumn, lastRow;
    const int* base;
};

TAVROLIN_AVX512 inline void PrepareSide(Side16& side, const KernelPicture& pic, const float* px,
                                        const float* py) {
    side.sampled = pic.draw && pic.pixels != nullptr;
    if (!side.sampled) return;
    for (int i = 0; i < 3; ++i) {
        side.px[i] = _mm512_set1_ps(px[i]);
        side.py[i] = _mm512_set1_ps(py[i]);
    }
    side.maxX = _mm512_set1_ps(static_cast<float>(pic.width - 1));
    side.maxY = _mm512_set1_ps(static_cast<float>(pic.height - 1));
    side.width = _mm512_set1_epi32(pic.width);
    side.lastColumn = _mm512_set1_epi32(pic.width - 1);
    side.pairColumn = _mm512_set1_epi32(pic.width - 2);
    side.lastRow = _mm512_set1_epi32(pic.height - 1);
    side.base = reinterpret_cast<const int*>(pic.pixels);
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

// Blue, green, red and alpha (index shift / 8) of sixteen colours, 0..255 in each lane.
struct Channels16 {
    __m512i c[4];
};

// The colours of one side: a nearest sample as the pixel read (its channels split on request),
// a bilinear sample as its channels, which the morph mix takes as they are (packing them into
// pixels and splitting them again cost a shift, an or and a shuffle per channel and side).
// Returns the pixels when `pixels` is set and the sample is not split into channels.
template <bool Alpha, bool Bilinear, bool Packed>
TAVROLIN_AVX512 inline __m512i SideColours16(const Side16& side, const Weights16& w,
                                             __m512i background, Channels16* channels) {
    constexpr int Count = Alpha ? 4 : 3;
    if (!side.sampled) {
        if (!Packed)
            for (int k = 0; k < Count; ++k) channels->c[k] = Channel16(background, 8 * k);
        return background;
    }
    __m512 sx = _mm512_add_ps(
        _mm512_add_ps(_mm512_mul_ps(w.w2, side.px[2]), _mm512_mul_ps(w.w1, side.px[1])),
        _mm512_mul_ps(w.w0, side.px[0]));
    __m512 sy = _mm512_add_ps(
        _mm512_add_ps(_mm512_mul_ps(w.w2, side.py[2]), _mm512_mul_ps(w.w1, side.py[1])),
        _mm512_mul_ps(w.w0, side.py[0]));
    // max(v, 0) is v > 0 ? v : 0 and min(v, m) is v < m ? v : m, as in the scalar clamp.
    sx = _mm512_min_ps(_mm512_max_ps(sx, _mm512_setzero_ps()), side.maxX);
    sy = _mm512_min_ps(_mm512_max_ps(sy, _mm512_setzero_ps()), side.maxY);
    constexpr int Down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
    if (!Bilinear) {
        const __m512 half = _mm512_set1_ps(0.5f);
        const __m512i ix = _mm512_cvttps_epi32(_mm512_roundscale_ps(_mm512_add_ps(sx, half), Down));
        const __m512i iy = _mm512_cvttps_epi32(_mm512_roundscale_ps(_mm512_add_ps(sy, half), Down));
        const __m512i pixels = _mm512_i32gather_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(iy, side.width), ix), side.base, 4);
        if (!Packed)
            for (int k = 0; k < Count; ++k) channels->c[k] = Channel16(pixels, 8 * k);
        return pixels;
    }
    const __m512 flx = _mm512_roundscale_ps(sx, Down);
    const __m512 fly = _mm512_roundscale_ps(sy, Down);
    const __m512 fx = _mm512_sub_ps(sx, flx);
    const __m512 fy = _mm512_sub_ps(sy, fly);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 gx = _mm512_sub_ps(one, fx);
    const __m512 gy = _mm512_sub_ps(one, fy);
    const __m512i ix = _mm512_cvttps_epi32(flx);
    const __m512i iy = _mm512_cvttps_epi32(fly);
    // At the last column fx is 0 and at the last row fy is 0 (the position was clamped), so
    // reading the edge pixel twice gives exactly the one-sided formulas. A pixel and its right
    // neighbour are read as one pair; in the last column the pair starts one to the left and
    // its right pixel is both c00 and c10, as the scalar formula reads them.
    const __m512i iy1 = _mm512_min_epi32(_mm512_add_epi32(iy, _mm512_set1_epi32(1)), side.lastRow);
    const __mmask16 lastColumn = _mm512_cmpeq_epi32_mask(ix, side.lastColumn);
    const __m512i pairX = _mm512_min_epi32(ix, side.pairColumn);
    __m512i p00, p10, p01, p11;
    GatherPairs(_mm512_add_epi32(_mm512_mullo_epi32(iy, side.width), pairX), side.base, p00, p10);
    GatherPairs(_mm512_add_epi32(_mm512_mullo_epi32(iy1, side.width), pairX), side.base, p01, p11);
    p00 = _mm512_mask_mov_epi32(p00, lastColumn, p10);
    p01 = _mm512_mask_mov_epi32(p01, lastColumn, p11);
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
        const __m512i c = _mm512_cvttps_epi32(v);
        if (Packed)
            result = _mm512_or_si512(result, _mm512_slli_epi32(c, shift));
        else
            channels->c[k] = c;
    }
    return result;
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

TAVROLIN_AVX512 inline __m256i Mix8(__m256i a, __m256i bColour, __m512d blend, __m512d rest) {
    __m512d v = _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(bColour), blend),
                              _mm512_mul_pd(_mm512_cvtepi32_pd(a), rest));
    v = _mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255.0));
    return _mm512_cvttpd_epi32(v);
}

TAVROLIN_AVX512 inline __m512i MixChannel16(__m512i ca, __m512i cb, const __m512d blend[2],
                                            const __m512d rest[2]) {
    const __m256i lo =
        Mix8(_mm512_castsi512_si256(ca), _mm512_castsi512_si256(cb), blend[0], rest[0]);
    const __m256i hi =
        Mix8(_mm512_extracti64x4_epi64(ca, 1), _mm512_extracti64x4_epi64(cb, 1), blend[1], rest[1]);
    return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
}

template <bool Alpha, bool Bilinear, bool Warp>
TAVROLIN_AVX512 int ShadeRow16(const Context& cx, const Triangle& tri, float q0, float q1, float q2,
                               int x0, int step, int count, uint32_t* out) {
    const MeshKernelInput& in = *cx.input;
    const __m512 vq0 = _mm512_set1_ps(q0), vq1 = _mm512_set1_ps(q1), vq2 = _mm512_set1_ps(q2);
    const __m512i X0 = _mm512_set1_epi32(tri.X[0]), X1 = _mm512_set1_epi32(tri.X[1]),
                  X2 = _mm512_set1_epi32(tri.X[2]);
    const __m512i lanes =
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm512_set1_epi32(step));
    const __m512i background = _mm512_set1_epi32(static_cast<int>(cx.background));
    const __m512i threshold = _mm512_set1_epi32(in.options.alphaThreshold);
    // A warp shows picture A when it is drawn, else picture B; a morph samples both.
    const bool warpFromB = Warp && !in.pictureA.draw;
    Side16 sideA, sideB;
    sideA.sampled = false;
    sideB.sampled = false;
    if (!warpFromB) PrepareSide(sideA, in.pictureA, tri.ax, tri.ay);
    if (!Warp || warpFromB) PrepareSide(sideB, in.pictureB, tri.bx, tri.by);
    const Blend16 blendConstants = PrepareBlend(tri, in.t);
    const __m512d one = _mm512_set1_pd(1.0);
    for (int done = 0; done < count; done += 16) {
        const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0 + done * step), lanes);
        const __m512 d0 = _mm512_cvtepi32_ps(_mm512_sub_epi32(X0, x));
        const __m512 d1 = _mm512_cvtepi32_ps(_mm512_sub_epi32(X1, x));
        const __m512 d2 = _mm512_cvtepi32_ps(_mm512_sub_epi32(X2, x));
        Weights16 w;
        w.w0 = _mm512_sub_ps(_mm512_mul_ps(vq2, d1), _mm512_mul_ps(vq1, d2));
        w.w1 = _mm512_sub_ps(_mm512_mul_ps(vq0, d2), _mm512_mul_ps(vq2, d0));
        w.w2 = _mm512_sub_ps(_mm512_mul_ps(vq1, d0), _mm512_mul_ps(vq0, d1));
        __m512i result;
        if (Warp) {
            result = SideColours16<Alpha, Bilinear, true>(warpFromB ? sideB : sideA, w, background,
                                                          nullptr);
            if (Alpha) {
                const __mmask16 low =
                    _mm512_cmpgt_epi32_mask(threshold, _mm512_srli_epi32(result, 24));
                result = _mm512_mask_blend_epi32(low, result, background);
            }
        } else {
            Channels16 a, b;
            SideColours16<Alpha, Bilinear, false>(sideA, w, background, &a);
            SideColours16<Alpha, Bilinear, false>(sideB, w, background, &b);
            const __m512d wLo[3] = {_mm512_cvtps_pd(_mm512_castps512_ps256(w.w0)),
                                    _mm512_cvtps_pd(_mm512_castps512_ps256(w.w1)),
                                    _mm512_cvtps_pd(_mm512_castps512_ps256(w.w2))};
            const __m512d wHi[3] = {
                _mm512_cvtps_pd(
                    _mm256_castsi256_ps(_mm512_extracti64x4_epi64(_mm512_castps_si512(w.w0), 1))),
                _mm512_cvtps_pd(
                    _mm256_castsi256_ps(_mm512_extracti64x4_epi64(_mm512_castps_si512(w.w1), 1))),
                _mm512_cvtps_pd(
                    _mm256_castsi256_ps(_mm512_extracti64x4_epi64(_mm512_castps_si512(w.w2), 1)))};
            const __m512d blend[2] = {BlendFactor8(blendConstants, wLo),
                                      BlendFactor8(blendConstants, wHi)};
            const __m512d rest[2] = {_mm512_sub_pd(one, blend[0]), _mm512_sub_pd(one, blend[1])};
            result = _mm512_or_si512(
                _mm512_or_si512(_mm512_slli_epi32(MixChannel16(a.c[2], b.c[2], blend, rest), 16),
                                _mm512_slli_epi32(MixChannel16(a.c[1], b.c[1], blend, rest), 8)),
                MixChannel16(a.c[0], b.c[0], blend, rest));
            if (Alpha) {
                const __m512i alpha = MixChannel16(a.c[3], b.c[3], blend, rest);
                const __mmask16 low = _mm512_cmpgt_epi32_mask(threshold, alpha);
                result = _mm512_mask_blend_epi32(
                    low, _mm512_or_si512(result, _mm512_slli_epi32(alpha, 24)), background);
            }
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

}  // namespace

bool Avx512Available() {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available;
}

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

}  // namespace mesh_kernel
