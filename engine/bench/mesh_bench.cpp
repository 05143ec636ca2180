#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/core/rounding.h"
#include "engine/mesh/mesh.h"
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

// Hostile dot sets in a 320 x 240 frame: kind 0 stacks every dot on one position (what a tiny
// legacy file can hold), kind 1 puts them on one row, kind 2 on one diagonal, kind 3 stacks
// them on the frame's first pixel, next to a corner, kind 4 puts them on one column.
void BM_TriangulateDegenerate(benchmark::State& state) {
    const int dots = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    MeshPointList points;
    for (int i = 0; i < dots; ++i) {
        const float t = static_cast<float>(RoundToThousandth(5 + 310.0 * i / dots));
        if (kind == 0) points.push_back({100.0f, 100.0f, 0});
        if (kind == 1) points.push_back({t, 120.0f, 0});
        if (kind == 2) points.push_back({t, t * 0.75f, 0});
        if (kind == 3) points.push_back({0.0f, 0.0f, 0});
        if (kind == 4) points.push_back({160.0f, t * 0.75f, 0});
    }
    for (MeshPoint corner : {MeshPoint{-0.495f, -0.495f, 0}, MeshPoint{319.495f, -0.495f, 0},
                             MeshPoint{-0.495f, 239.495f, 0}, MeshPoint{319.495f, 239.495f, 0}})
        points.push_back(corner);
    const int n = dots;
    const MeshEdgeList border{{n, n + 1, 0}, {n + 1, n + 3, 0}, {n + 3, n + 2, 0}, {n + 2, n, 0}};
    size_t triangles = 0;
    for (auto _ : state) {
        MeshEdgeList edges = border;
        MeshTriangleList result;
        TriangulateMesh(points, edges, result);
        triangles = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_BuildHeadMesh)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateDegenerate)
    ->ArgsProduct({{1000, 10000, 32767}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);
