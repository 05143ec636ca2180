/*
 * Pure point-list helpers: a linear blend of two dot lists, a rescale of dots from one picture
 * size to another with coordinates rounded to thousandths, and per-dot fade factors interpolated
 * between the typed fade points of key frames. Each function clears a caller-owned output vector
 * before filling it and keeps no state between calls.
 */
#include "engine/timeline/dot_interpolation.h"

#include <algorithm>
#include <cmath>

void InterpolateDots(const MeshPointList& a, const MeshPointList& b, double t, MeshPointList& out) {
    out.clear();
    if (t <= 0) {
        out = a;
        return;
    }
    if (t >= 1) {
        out = b;
        return;
    }
    // Only as many points as the shorter list holds are blended: with 2 points in a and 3 in b,
    // the result has 2.
    const size_t n = std::min(a.size(), b.size());
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = a[i].X * (1 - t) + b[i].X * t;
        const double y = a[i].Y * (1 - t) + b[i].Y * t;
        out.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    }
}

namespace {

// Brings a value to a multiple of 0.001 through a 32-bit integer, away from zero with the
// bias 0.5001; values beyond the integer's range are left as they are.
float ThousandthOf(double value) {
    // 12.3456 gives 12346.1001, truncated to 12346, so 12.346. The extra 0.0001 lets a value
    // stored a hair below an exact half still round away from zero.
    const double scaled = value * 1000.0 + (value < 0 ? -0.5001 : 0.5001);
    // Because the comparison is negated, NaN is also returned unchanged.
    if (!(std::fabs(scaled) < 2147483647.0)) return static_cast<float>(value);
    return static_cast<float>(static_cast<int>(scaled) * 0.001);
}

}  // namespace

void ScaleDots(MeshPointList& out, int toWidth, int toHeight, const MeshPointList& points,
               int fromWidth, int fromHeight) {
    out.clear();
    out.reserve(points.size());
    for (const MeshPoint& p : points) {
        // A missing extent leaves the coordinate where it is rather than dividing by zero.
        const double x = fromWidth > 0 ? (p.X + 0.5) * toWidth / fromWidth - 0.5 : p.X;
        const double y = fromHeight > 0 ? (p.Y + 0.5) * toHeight / fromHeight - 0.5 : p.Y;
        out.push_back({ThousandthOf(x), ThousandthOf(y), 0});
    }
}

void EvaluateDotFades(const std::vector<const KeyFrame*>& keyFrames, const KeyFrame* earlierStart,
                      const KeyFrame* laterStart, double t, int count, std::vector<float>& out) {
    out.clear();
    if (count <= 0) return;
    out.reserve(static_cast<size_t>(count));
    // A null frame, or one not in keyFrames, gives -1. That skips the matching search and keeps
    // its built-in end point.
    auto indexOf = [&](const KeyFrame* frame) -> int {
        if (frame == nullptr) return -1;
        const auto it = std::find(keyFrames.begin(), keyFrames.end(), frame);
        return it == keyFrames.end() ? -1 : static_cast<int>(it - keyFrames.begin());
    };
    const int earlier = indexOf(earlierStart);
    const int later = indexOf(laterStart);
    // A dot index past a frame's KeyDots counts as having no fade point in that frame.
    auto typed = [](const KeyFrame* frame, int dot) {
        return dot < static_cast<int>(frame->KeyDots.size()) &&
               frame->KeyDots[dot].FadeType != ToInt(FadeType::FadeTypeNone);
    };
    for (int dot = 0; dot < count; ++dot) {
        double earlyLocation = 0, earlyFade = 0, lateLocation = 1, lateFade = 1;
        for (int k = earlier; k >= 0; --k)
            if (typed(keyFrames[k], dot)) {
                // Location runs 0..10000 and Fade is a percentage, so location 5000 with fade 100
                // gives the point (0.5, 1.0).
                earlyLocation = keyFrames[k]->Location * 0.01 * 0.01;
                earlyFade = keyFrames[k]->KeyDots[dot].Fade * 0.01;
                break;
            }
        if (later >= 0)
            for (size_t k = static_cast<size_t>(later); k < keyFrames.size(); ++k)
                if (typed(keyFrames[k], dot)) {
                    lateLocation = keyFrames[k]->Location * 0.01 * 0.01;
                    lateFade = keyFrames[k]->KeyDots[dot].Fade * 0.01;
                    break;
                }
        // Equal locations would divide by zero, so the earlier fade is used. For example, between
        // (0, 0) and (0.5, 1) at t = 0.25 the value is 0 + 0.25 / 0.5 x 1 = 0.5.
        const double value = earlyLocation == lateLocation
                                 ? earlyFade
                                 : earlyFade + (t - earlyLocation) /
                                                   (lateLocation - earlyLocation) *
                                                   (lateFade - earlyFade);
        // Extrapolating beyond the two points, or using fades above 100 or below 0, can overshoot.
        // The clamp keeps every result within 0..1.
        out.push_back(std::clamp(static_cast<float>(value), 0.0f, 1.0f));
    }
}
