/*
 * Blends dot positions between two lists, rescales them between picture sizes in thousandths of a
 * pixel, and computes a fade factor per dot from a morph's key frames. The functions share no
 * state; each clears and refills its output.
 */
#include "engine/dot_interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

// Past either end a whole list is copied; between them only the first min(a, b) points are
// blended, X and Y linearly, the rest of each point left as a fresh MeshPoint.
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
    const size_t count = std::min(a.size(), b.size());
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        MeshPoint point;
        point.X = static_cast<float>(a[i].X * (1.0 - t) + b[i].X * t);
        point.Y = static_cast<float>(a[i].Y * (1.0 - t) + b[i].Y * t);
        out.push_back(point);
    }
}

namespace {

// RoundToThousandth through a 32-bit integer, as the stored positions are made; values beyond
// its range saturate instead of wrapping.
float Thousandths(double value) {
    // Non-finite input gives 0. Otherwise the scaled value is pushed away from zero and truncated
    // by the cast: 638.5 gives 638500.5001, then 638500, then 638.5.
    if (!std::isfinite(value)) return 0.0f;
    double biased = value < 0 ? value * 1000.0 - 0.5001 : value * 1000.0 + 0.5001;
    biased = std::clamp(biased, -2147483648.0, 2147483647.0);
    return static_cast<float>(static_cast<std::int32_t>(biased) * 0.001);
}

}  // namespace

void ScaleDots(MeshPointList& out, int toWidth, int toHeight, const MeshPointList& points,
               int fromWidth, int fromHeight) {
    out.clear();
    out.reserve(points.size());
    for (const MeshPoint& p : points) {
        MeshPoint scaled;
        // Pixel centre to pixel centre: 320 to 640 wide sends 0 to 0.5 * 2 - 0.5 = 0.5 and 319 to
        // 638.5.
        scaled.X = Thousandths((p.X + 0.5) * toWidth / fromWidth - 0.5);
        scaled.Y = Thousandths((p.Y + 0.5) * toHeight / fromHeight - 0.5);
        out.push_back(scaled);
    }
}

void EvaluateDotFades(const KeyFrameMap& keyFrames, const KeyFrame* earlierStart,
                      const KeyFrame* laterStart, double t, int count, std::vector<float>& out) {
    out.clear();
    if (count <= 0) return;
    out.reserve(count);
    auto typed = [](const KeyFrame& keyFrame, int dot) {
        return dot < static_cast<int>(keyFrame.KeyDots.size()) &&
               keyFrame.KeyDots[dot].FadeType != FadeTypeNone;
    };
    const auto earlierFrom =
        earlierStart != nullptr ? keyFrames.find(earlierStart->Location) : keyFrames.end();
    const auto laterFrom =
        laterStart != nullptr ? keyFrames.find(laterStart->Location) : keyFrames.end();
    for (int dot = 0; dot < count; ++dot) {
        double earlierLocation = 0.0;
        double earlierFade = 0.0;
        if (earlierFrom != keyFrames.end()) {
            // The reverse iterator built from next(earlierFrom) starts at earlierFrom itself, so
            // the search includes earlierStart; with nothing found the point 0 at fade 0 is used.
            for (auto it = std::make_reverse_iterator(std::next(earlierFrom));
                 it != keyFrames.rend(); ++it) {
                if (typed(it->second, dot)) {
                    // Locations are in hundredths of a percent (5000 gives 0.5), fades in percent
                    // (100 gives 1.0). Any type but none counts, and the blend below is a straight
                    // line whatever the type.
                    earlierLocation = it->second.Location * 0.01 * 0.01;
                    earlierFade = it->second.KeyDots[dot].Fade * 0.01;
                    break;
                }
            }
        }
        double laterLocation = 1.0;
        double laterFade = 1.0;
        for (auto it = laterFrom; it != keyFrames.end(); ++it) {
            if (typed(it->second, dot)) {
                laterLocation = it->second.Location * 0.01 * 0.01;
                laterFade = it->second.KeyDots[dot].Fade * 0.01;
                break;
            }
        }
        double value = earlierFade;
        // Equal locations would divide by zero, so the earlier fade is kept.
        if (earlierLocation != laterLocation)
            value = earlierFade + (t - earlierLocation) / (laterLocation - earlierLocation) *
                                      (laterFade - earlierFade);
        float stored = static_cast<float>(value);
        // Clamped to 0..1; the negated test also turns NaN into 0.
        if (!(stored >= 0.0f)) stored = 0.0f;
        if (stored > 1.0f) stored = 1.0f;
        out.push_back(stored);
    }
}
