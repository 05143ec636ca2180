#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/core/rounding.h"
#include "engine/model/layout.h"

namespace {

// A head morph with dots on a jittered grid over the 320 x 240 frame of a picture without a
// bitmap and a dozen lines between neighbours along rows.
std::unique_ptr<Layout> JitteredLayout(int dots) {
    auto layout = std::make_unique<Layout>();
    layout->morphs.push_back(std::make_unique<Morph>(layout.get()));
    Morph& morph = *layout->morphs[0];
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    const int columns = static_cast<int>(std::ceil(std::sqrt(dots * 4.0 / 3.0)));
    const int rows = (dots + columns - 1) / columns;
    for (int i = 0; i < dots; ++i) {
        Dot dot;
        const double x = (i % columns + 0.5 + jitter(rng)) * 320.0 / columns;
        const double y = (i / columns + 0.5 + jitter(rng)) * 240.0 / rows;
        dot.X[0] = dot.X[1] = static_cast<float>(RoundToThousandth(x));
        dot.Y[0] = dot.Y[1] = static_cast<float>(RoundToThousandth(y));
        morph.Dots.push_back(dot);
    }
    for (int k = 0; k < 12; ++k) {
        const int start = (k * dots / 12) / columns * columns + (k % 3);
        if (start + 1 >= dots) break;
        Line line;
        line.Dot1 = start;
        line.Dot2 = start + 1;
        morph.Lines.push_back(line);
    }
    return layout;
}

void BM_BuildHeadMesh(benchmark::State& state) {
    auto layout = JitteredLayout(static_cast<int>(state.range(0)));
    Morph& morph = *layout->morphs[0];
    for (auto _ : state) {
        morph.BuildMesh(0, NoLocation);
        benchmark::DoNotOptimize(morph.MeshTriangles.data());
    }
    state.counters["triangles"] = static_cast<double>(morph.MeshTriangles.size());
}

}  // namespace

BENCHMARK(BM_BuildHeadMesh)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
