// AVX2 sibling of the rasteriser's per-pixel work: eight sample points at a time with the
// same operations, order and precision as the scalar formulas, so the bytes are the same.
// Built without -mavx2: the functions carry their own target and run only where the
// processor reports AVX2. FMA is deliberately not enabled.

#include <immintrin.h>

#include "render/mesh_kernel_internal.h"

namespace mesh_kernel {

namespace {

// Gives each function the AVX2 target, so callers must check Avx2Available before calling anything
// selected here.
#define TAVROLIN_AVX2 __attribute__((target("avx2")))

// Per-lane weights of corners 0, 1 and 2 for eight sample points.
struct Weights {
    __m256 w0, w1, w2;
};

TAVROLIN_AVX2 inline __m256i Channel(__m256i pixels, int shift) {
    // Moves byte shift / 8 of every pixel into the low byte of its lane, zeroing the rest.
    const char b = static_cast<char>(shift / 8);
    const char z = static_cast<char>(0x80);
    // The byte shuffle indexes within each 128-bit half, so the second half repeats the offsets b,
    // b+4, b+8 and b+12. Index 0x80 zeroes a byte; with shift 16, byte 2 of each pixel lands in
    // byte 0.
    const __m256i pick = _mm256_setr_epi8(b, z, z, z, char(b + 4), z, z, z, char(b + 8), z, z, z,
                                          char(b + 12), z, z, z, b, z, z, z, char(b + 4), z, z, z,
                                          char(b + 8), z, z, z, char(b + 12), z, z, z);
    return _mm256_shuffle_epi8(pixels, pick);
}

// Returns the background when the picture is not drawn or has no pixels. Otherwise it interpolates
// the source position, clamps it into the picture and fetches the nearest pixel or a bilinear mix.
// Only the colour channels are mixed unless Alpha is set.
template <bool Alpha, bool Bilinear>
TAVROLIN_AVX2 inline __m256i SideColours(const Context& cx, const KernelPicture& pic,
                                         const float* px, const float* py, const Weights& w) {
    if (!pic.draw || pic.pixels == nullptr)
        return _mm256_set1_epi32(static_cast<int>(cx.background));
    // The adds run w2, then w1, then w0; float addition is not associative, so another order could
    // change the bytes.
    __m256 sx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w.w2, _mm256_set1_ps(px[2])),
                                            _mm256_mul_ps(w.w1, _mm256_set1_ps(px[1]))),
                              _mm256_mul_ps(w.w0, _mm256_set1_ps(px[0])));
    __m256 sy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w.w2, _mm256_set1_ps(py[2])),
                                            _mm256_mul_ps(w.w1, _mm256_set1_ps(py[1]))),
                              _mm256_mul_ps(w.w0, _mm256_set1_ps(py[0])));
    // max(v, 0) is v > 0 ? v : 0 and min(v, m) is v < m ? v : m, as in the scalar clamp.
    sx = _mm256_min_ps(_mm256_max_ps(sx, _mm256_setzero_ps()),
                       _mm256_set1_ps(static_cast<float>(pic.width - 1)));
    sy = _mm256_min_ps(_mm256_max_ps(sy, _mm256_setzero_ps()),
                       _mm256_set1_ps(static_cast<float>(pic.height - 1)));
    // Pixels are read as 32-bit values, so the gather scale 4 turns index row x width + column
    // into a byte offset.
    const int* base = reinterpret_cast<const int*>(pic.pixels);
    const __m256i width = _mm256_set1_epi32(pic.width);
    if (!Bilinear) {
        const __m256 half = _mm256_set1_ps(0.5f);
        // Round half up: 2.5 gives floor(3.0) = 3 and 2.49 gives 2. The clamp keeps the result
        // within 0..width-1.
        const __m256i ix = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(sx, half)));
        const __m256i iy = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(sy, half)));
        return _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix), 4);
    }
    const __m256 flx = _mm256_floor_ps(sx);
    const __m256 fly = _mm256_floor_ps(sy);
    const __m256 fx = _mm256_sub_ps(sx, flx);
    const __m256 fy = _mm256_sub_ps(sy, fly);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 gx = _mm256_sub_ps(one, fx);
    const __m256 gy = _mm256_sub_ps(one, fy);
    // For sx = 3.25: flx 3, fx 0.25, gx 0.75, ix 3 and ix1 4.
    const __m256i ix = _mm256_cvttps_epi32(flx);
    const __m256i iy = _mm256_cvttps_epi32(fly);
    // At the last column fx is 0 and at the last row fy is 0 (the position was clamped), so
    // reading the edge pixel twice gives exactly the one-sided formulas.
    const __m256i ix1 = _mm256_min_epi32(_mm256_add_epi32(ix, _mm256_set1_epi32(1)),
                                         _mm256_set1_epi32(pic.width - 1));
    const __m256i iy1 = _mm256_min_epi32(_mm256_add_epi32(iy, _mm256_set1_epi32(1)),
                                         _mm256_set1_epi32(pic.height - 1));
    const __m256i row0 = _mm256_mullo_epi32(iy, width);
    const __m256i row1 = _mm256_mullo_epi32(iy1, width);
    const __m256i p00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(row0, ix), 4);
    const __m256i p10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(row0, ix1), 4);
    const __m256i p01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(row1, ix), 4);
    const __m256i p11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(row1, ix1), 4);
    __m256i result = _mm256_setzero_si256();
    // Shifts 0, 8 and 16, plus 24 only with Alpha; without it the top byte of the result stays
    // zero.
    for (int shift = 0; shift <= (Alpha ? 24 : 16); shift += 8) {
        const __m256 c00 = _mm256_cvtepi32_ps(Channel(p00, shift));
        const __m256 c10 = _mm256_cvtepi32_ps(Channel(p10, shift));
        const __m256 c01 = _mm256_cvtepi32_ps(Channel(p01, shift));
        const __m256 c11 = _mm256_cvtepi32_ps(Channel(p11, shift));
        // The mix runs c11/c01 over row iy1 and c10/c00 over row iy, each with fx before gx, as
        // the scalar formula does.
        const __m256 top = _mm256_add_ps(_mm256_mul_ps(c11, fx), _mm256_mul_ps(c01, gx));
        const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(c10, fx), _mm256_mul_ps(c00, gx));
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(top, fy), _mm256_mul_ps(bottom, gy));
        // Convex weights of values 0..255 stay within 0..255.99, so no clamp is needed.
        const __m256i c = _mm256_cvttps_epi32(v);
        result = _mm256_or_si256(result, _mm256_slli_epi32(c, shift));
    }
    return result;
}

// Blend factor of four lanes; w are the weights widened to double.
TAVROLIN_AVX2 inline __m256d BlendFactor4(const Triangle& tri, const __m256d w[3], double t) {
    if (tri.dotCount == 3) {
        return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w[0], _mm256_set1_pd(tri.fade[0])),
                                           _mm256_mul_pd(w[1], _mm256_set1_pd(tri.fade[1]))),
                             _mm256_mul_pd(w[2], _mm256_set1_pd(tri.fade[2])));
    }
    if (tri.dotCount == 0) return _mm256_set1_pd(t);
    __m256d b = _mm256_setzero_pd();
    __m256d k = _mm256_setzero_pd();
    for (int i = 0; i < 3; ++i) {
        if (tri.isDot[i])
            b = _mm256_add_pd(b, _mm256_mul_pd(w[i], _mm256_set1_pd(tri.fade[i])));
        else
            k = _mm256_add_pd(k, w[i]);
    }
    return _mm256_add_pd(b, _mm256_mul_pd(_mm256_set1_pd(tri.meanFade), k));
}

// trunc(B x b + A x (1 - b)) of four lanes, brought into 0..255 as the scalar path does.
TAVROLIN_AVX2 inline __m128i Mix4(__m128i a, __m128i bColour, __m256d blend, __m256d rest) {
    __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(bColour), blend),
                              _mm256_mul_pd(_mm256_cvtepi32_pd(a), rest));
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(v);
}

// Takes one channel of both colours and mixes the low and high four lanes separately in double.
// Each result sits in its lane's low byte for the caller to shift.
TAVROLIN_AVX2 inline __m256i MixChannel(__m256i a, __m256i b, int shift, const __m256d blend[2],
                                        const __m256d rest[2]) {
    const __m256i ca = Channel(a, shift);
    const __m256i cb = Channel(b, shift);
    const __m128i lo =
        Mix4(_mm256_castsi256_si128(ca), _mm256_castsi256_si128(cb), blend[0], rest[0]);
    const __m128i hi =
        Mix4(_mm256_extracti128_si256(ca, 1), _mm256_extracti128_si256(cb, 1), blend[1], rest[1]);
    return _mm256_set_m128i(hi, lo);
}

// Shades count points of a row, eight at a time, lane i at column x0 + (done + i) x step. The
// weights are cross products of (q0, q1, q2) with the corner offsets. It writes exactly count
// pixels to out and returns count.
template <bool Alpha, bool Bilinear, bool Warp>
TAVROLIN_AVX2 int ShadeRow(const Context& cx, const Triangle& tri, float q0, float q1, float q2,
                           int x0, int step, int count, uint32_t* out) {
    const MeshKernelInput& in = *cx.input;
    const __m256 vq0 = _mm256_set1_ps(q0), vq1 = _mm256_set1_ps(q1), vq2 = _mm256_set1_ps(q2);
    const __m256i X0 = _mm256_set1_epi32(tri.X[0]), X1 = _mm256_set1_epi32(tri.X[1]),
                  X2 = _mm256_set1_epi32(tri.X[2]);
    const __m256i lanes =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step));
    const __m256i background = _mm256_set1_epi32(static_cast<int>(cx.background));
    const __m256i threshold = _mm256_set1_epi32(in.options.alphaThreshold);
    int done = 0;
    for (; done < count; done += 8) {
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(x0 + done * step), lanes);
        const __m256 d0 = _mm256_cvtepi32_ps(_mm256_sub_epi32(X0, x));
        const __m256 d1 = _mm256_cvtepi32_ps(_mm256_sub_epi32(X1, x));
        const __m256 d2 = _mm256_cvtepi32_ps(_mm256_sub_epi32(X2, x));
        Weights w;
        w.w0 = _mm256_sub_ps(_mm256_mul_ps(vq2, d1), _mm256_mul_ps(vq1, d2));
        w.w1 = _mm256_sub_ps(_mm256_mul_ps(vq0, d2), _mm256_mul_ps(vq2, d0));
        w.w2 = _mm256_sub_ps(_mm256_mul_ps(vq1, d0), _mm256_mul_ps(vq0, d1));
        __m256i result;
        // A warp shows one picture: A if drawn, else B, else the background, with no blending.
        if (Warp) {
            if (in.pictureA.draw)
                result = SideColours<Alpha, Bilinear>(cx, in.pictureA, tri.ax, tri.ay, w);
            else if (in.pictureB.draw)
                result = SideColours<Alpha, Bilinear>(cx, in.pictureB, tri.bx, tri.by, w);
            else
                result = background;
            if (Alpha) {
                // The alpha is shifted down logically to 0..255, so the signed compare is exact.
                // Lanes below the threshold take the background.
                const __m256i low = _mm256_cmpgt_epi32(threshold, _mm256_srli_epi32(result, 24));
                result = _mm256_blendv_epi8(result, background, low);
            }
        } else {
            const __m256i a = SideColours<Alpha, Bilinear>(cx, in.pictureA, tri.ax, tri.ay, w);
            const __m256i b = SideColours<Alpha, Bilinear>(cx, in.pictureB, tri.bx, tri.by, w);
            // The weights are widened to double in two halves, lanes 0-3 and 4-7, matching
            // blend[0] and blend[1].
            const __m256d wLo[3] = {_mm256_cvtps_pd(_mm256_castps256_ps128(w.w0)),
                                    _mm256_cvtps_pd(_mm256_castps256_ps128(w.w1)),
                                    _mm256_cvtps_pd(_mm256_castps256_ps128(w.w2))};
            const __m256d wHi[3] = {_mm256_cvtps_pd(_mm256_extractf128_ps(w.w0, 1)),
                                    _mm256_cvtps_pd(_mm256_extractf128_ps(w.w1, 1)),
                                    _mm256_cvtps_pd(_mm256_extractf128_ps(w.w2, 1))};
            const __m256d blend[2] = {BlendFactor4(tri, wLo, in.t), BlendFactor4(tri, wHi, in.t)};
            const __m256d one = _mm256_set1_pd(1.0);
            const __m256d rest[2] = {_mm256_sub_pd(one, blend[0]), _mm256_sub_pd(one, blend[1])};
            result = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(MixChannel(a, b, 16, blend, rest), 16),
                                _mm256_slli_epi32(MixChannel(a, b, 8, blend, rest), 8)),
                MixChannel(a, b, 0, blend, rest));
            if (Alpha) {
                const __m256i alpha = MixChannel(a, b, 24, blend, rest);
                const __m256i low = _mm256_cmpgt_epi32(threshold, alpha);
                // The compare yields all-ones or all-zero lanes, so the byte blend replaces whole
                // pixels.
                result = _mm256_blendv_epi8(_mm256_or_si256(result, _mm256_slli_epi32(alpha, 24)),
                                            background, low);
            }
        }
        // A full group of eight is stored directly, unaligned.
        if (count - done >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), result);
        } else {
            // The last lanes lie past the span; their sample positions were clamped into
            // the pictures like any other, so computing them was safe, but they are dropped.
            alignas(32) uint32_t lanesOut[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanesOut), result);
            for (int k = 0; k < count - done; ++k) out[done + k] = lanesOut[k];
        }
    }
    return count;
}

}  // namespace

bool Avx2Available() {
    // The static local runs the processor query once, on first call, with thread-safe
    // initialisation.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

VectorRowFn SelectAvx2Row(bool alpha, bool bilinear, bool warp) {
    // Alpha is bit 4, bilinear bit 2 and warp bit 1. Alpha with warp gives 5, which selects
    // ShadeRow<true, false, true>; the default covers 7.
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

}  // namespace mesh_kernel
