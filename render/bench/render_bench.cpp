// Frame rendering speed: a 1920 x 1080 frame of two 1920 x 1080 pictures with about 130
// dots, for one thread and for every core, nearest and bilinear, alpha on and off; and the
// bilinear frame with about 100, 1,000 and 10,000 dots, which shows the cost per span (also
// drawn in turn, for the ratio of the dense frames to the sparse one).
// Report: ms per frame (Time) and time per pixel (per_pixel).

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "render/frame/morph_frame.h"
#include "render/kernel/mesh_kernel.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

struct Scene {
    std::vector<uint32_t> pictureA, pictureB, frame;
    std::vector<float> sourceA, sourceB, fades;
    std::vector<int> vertices, triangles;
    int dotCount = 0;

    // `shiftScale`: how far picture A's dots stray from the grid, 1 being up to 3 % of the
    // frame each way.
    explicit Scene(int cellsX = 10, int cellsY = 12, float shiftScale = 1.0f)
        : pictureA(size_t{Width} * Height),
          pictureB(size_t{Width} * Height),
          frame(size_t{Width} * Height) {
        std::mt19937 rng(5);
        // Smooth pictures with noise, as photographs are, so caches behave as they would.
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const uint32_t n = rng();
                pictureA[size_t(y) * Width + x] = 0xFF000000u |
                                                  uint32_t((x / 8 + (n & 7)) & 0xFF) << 16 |
                                                  uint32_t((y / 5) & 0xFF) << 8 | ((n >> 8) & 0xFF);
                pictureB[size_t(y) * Width + x] = 0xFF000000u | uint32_t((y / 4) & 0xFF) << 16 |
                                                  uint32_t((x / 9 + (n & 15)) & 0xFF) << 8 |
                                                  ((n >> 16) & 0xFF);
            }
        // A jittered grid of cells (10 x 12: 139 dots plus the four frame corners), dots
        // listed first.
        std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
        std::vector<int> index((cellsX + 1) * (cellsY + 1));
        std::vector<std::pair<int, int>> order;
        auto corner = [&](int i, int j) {
            return (i == 0 || i == cellsX) && (j == 0 || j == cellsY);
        };
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j <= cellsY; ++j)
                for (int i = 0; i <= cellsX; ++i)
                    if (corner(i, j) == (pass == 1)) order.emplace_back(i, j);
        for (size_t k = 0; k < order.size(); ++k) {
            const auto [i, j] = order[k];
            index[j * (cellsX + 1) + i] = int(k);
            const bool inner = i > 0 && j > 0 && i < cellsX && j < cellsY;
            const float fx = (i + (inner ? jitter(rng) : 0)) / cellsX,
                        fy = (j + (inner ? jitter(rng) : 0)) / cellsY;
            vertices.insert(vertices.end(), {int(fx * (Width - 1)), int(fy * (Height - 1))});
            const float shift = inner ? 0.1f * shiftScale : 0.0f;
            const float gx = std::clamp(fx + jitter(rng) * shift, 0.0f, 1.0f);
            const float gy = std::clamp(fy + jitter(rng) * shift, 0.0f, 1.0f);
            sourceA.insert(sourceA.end(), {gx * (Width - 1), gy * (Height - 1)});
            sourceB.insert(sourceB.end(), {fx * (Width - 1), fy * (Height - 1)});
            if (!corner(i, j)) {
                fades.push_back(0.3f + 0.4f * (jitter(rng) + 0.3f));
                ++dotCount;
            }
        }
        for (int j = 0; j < cellsY; ++j)
            for (int i = 0; i < cellsX; ++i) {
                const int p00 = index[j * (cellsX + 1) + i], p10 = index[j * (cellsX + 1) + i + 1];
                const int p01 = index[(j + 1) * (cellsX + 1) + i],
                          p11 = index[(j + 1) * (cellsX + 1) + i + 1];
                triangles.insert(triangles.end(), {p00, p10, p11, p00, p11, p01});
            }
    }

    MeshKernelInput input(bool bilinear, bool alpha, int threads) {
        MeshKernelInput in;
        in.buffer = frame.data();
        in.pitch = Width;
        in.rows = Height;
        in.clipRight = Width;
        in.clipBottom = Height;
        in.pictureA = KernelPicture{pictureA.data(), Width, Height, true};
        in.pictureB = KernelPicture{pictureB.data(), Width, Height, true};
        in.sourceA = sourceA.data();
        in.sourceB = sourceB.data();
        in.vertices = vertices.data();
        in.pointCount = int(vertices.size() / 2);
        in.triangles = triangles.data();
        in.triangleCount = int(triangles.size() / 3);
        in.fades = fades.data();
        in.dotCount = dotCount;
        in.t = 0.4;
        in.options.bilinear = bilinear;
        in.options.alpha = alpha;
        in.options.alphaThreshold = 128;
        in.options.threads = threads;
        return in;
    }
};

Scene& SharedScene() {
    static Scene scene;
    return scene;
}

// 9 x 10 cells: 106 dots; 30 x 32 cells: 1,019 dots; 99 x 100 cells: 10,096 dots.
// With `even`, the dots of the finer grid stray as far for their cell size as those of the
// 9 x 10 grid (a third as far in pixels), so both meshes are as distorted. Without it, 402 of
// the finer grid's 1,920 triangles are turned over in picture A (4 of 180 in the 9 x 10 grid)
// and its triangles there are a third larger than on the frame, so more of A is read. The
// 10,000-dot grid is always even: straying 58 pixels across cells of 19, it would be torn.
Scene& GridScene(int cellsX, bool even) {
    static Scene few(9, 10);
    static Scene many(30, 32);
    static Scene manyEven(30, 32, 9.0f / 30.0f);
    if (cellsX == 99) {
        static Scene dense(99, 100, 9.0f / 99.0f);
        return dense;
    }
    return cellsX == 9 ? few : even ? manyEven : many;
}

// Arguments: bilinear, alpha, threads (0 = every core), vector lanes (0 the best for each
// span, 8, 16, -1 none).
void BM_MorphFrame(benchmark::State& state) {
    Scene& scene = SharedScene();
    MeshKernelInput in = scene.input(state.range(0) != 0, state.range(1) != 0, int(state.range(2)));
    in.options.allowSimd = state.range(3) >= 0;
    in.options.simdWidth = int(state.range(3));
    if (state.range(3) == 16 && !MeshKernelHasWideSimd())
        state.SkipWithError("no 16-lane vector unit");
    if (state.range(3) == 8 && !MeshKernelHasSimd()) state.SkipWithError("no 8-lane vector unit");
    // The background under the mesh, as the frame set-up asks for it.
    in.options.fillClip = true;
    for (auto _ : state) {
        RasteriseMesh(in);
        benchmark::DoNotOptimize(scene.frame.data());
        benchmark::ClobberMemory();
    }
    // Seconds per pixel, shown with its SI prefix ("6.5n" is 6.5 ns).
    state.counters["per_pixel"] =
        benchmark::Counter(double(Width) * Height, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["dots"] = scene.dotCount;
}

BENCHMARK(BM_MorphFrame)
    ->ArgNames({"bilinear", "alpha", "threads", "lanes"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}, {0, 8}})
    ->ArgsProduct({{0, 1}, {0}, {1}, {16, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: grid cells across (9: 106 dots, 30: 1,019 dots, 99: 10,096 dots), threads (0 = every
// core), and whether the dots stray in proportion to the cells (else up to 58 pixels across,
// whatever their number).
void BM_MorphFrameDots(benchmark::State& state) {
    Scene& scene = GridScene(int(state.range(0)), state.range(2) != 0);
    MeshKernelInput in = scene.input(true, false, int(state.range(1)));
    in.options.fillClip = true;
    for (auto _ : state) {
        RasteriseMesh(in);
        benchmark::DoNotOptimize(scene.frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["dots"] = scene.dotCount;
}

BENCHMARK(BM_MorphFrameDots)
    ->ArgNames({"cells", "threads", "even"})
    ->ArgsProduct({{9}, {1, 0}, {0}})
    ->ArgsProduct({{30}, {1, 0}, {0, 1}})
    ->ArgsProduct({{99}, {1, 2, 4, 8, 0}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The widest vectors a frame asked for `lanes` (0 the best for each span) draws with; 1: none.
int LanesDrawing(int lanes) {
    if (lanes == 16 || (lanes == 0 && MeshKernelHasWideSimd()))
        return MeshKernelHasWideSimd() ? 16 : 1;
    return MeshKernelHasSimd() ? 8 : 1;
}

// The 1,019-dot or 10,096-dot frame over the 106-dot one: the two drawn in turn over the same
// pictures into the same frame, so that a change of clock speed or a neighbour's load meets
// both alike. Reports the median of each and of the pairs' ratios. Arguments: grid cells
// across of the dense frame, whether its dots stray in proportion, threads (0 = every core),
// vector lanes (0 the best for each span; 8 the eight-lane sibling, as on processors without
// sixteen lanes).
void BM_ManyDotsOverFewDots(benchmark::State& state) {
    Scene& few = GridScene(9, false);
    Scene& many = GridScene(int(state.range(0)), state.range(1) != 0);
    const int threads = int(state.range(2));
    MeshKernelInput inFew = few.input(true, false, threads);
    MeshKernelInput inMany = many.input(true, false, threads);
    for (MeshKernelInput* in : {&inFew, &inMany}) {
        in->options.simdWidth = int(state.range(3));
        in->options.fillClip = true;
        in->buffer = few.frame.data();
        in->pictureA.pixels = few.pictureA.data();
        in->pictureB.pixels = few.pictureB.data();
    }
    auto timed = [&](const MeshKernelInput& in) {
        const auto start = std::chrono::steady_clock::now();
        RasteriseMesh(in);
        benchmark::DoNotOptimize(few.frame.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    std::vector<double> fewMs, manyMs, ratios;
    for (auto _ : state) {
        fewMs.push_back(timed(inFew));
        manyMs.push_back(timed(inMany));
        ratios.push_back(manyMs.back() / fewMs.back());
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["few_ms"] = median(fewMs);
    state.counters["many_ms"] = median(manyMs);
    state.counters["ratio"] = median(ratios);
    state.counters["dots"] = many.dotCount;
    state.counters["lanes"] = LanesDrawing(int(state.range(3)));
}

BENCHMARK(BM_ManyDotsOverFewDots)
    ->ArgNames({"cells", "even", "threads", "lanes"})
    ->Args({30, 0, 1, 0})
    ->Args({30, 1, 1, 0})
    ->Args({99, 1, 1, 0})
    ->Args({99, 1, 0, 0})
    ->Args({99, 1, 1, 8})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Writes the pictures and meshes of the frames above into the folder named by
// TAVROLIN_BENCH_SCENES, for the side-by-side script to run its anchors on the same data:
// picture_a.bgra and picture_b.bgra (rows bottom-up, as the kernel reads them), and per mesh
// a text of "width height points triangles t", then per point its frame column and row and
// its places in pictures A and B, then per triangle its three points.
void BM_SaveScenes(benchmark::State& state) {
    const char* folder = std::getenv("TAVROLIN_BENCH_SCENES");
    if (folder == nullptr) {
        state.SkipWithError("TAVROLIN_BENCH_SCENES names no folder");
        return;
    }
    for (auto _ : state) {
        const std::string base(folder);
        const Scene& shared = SharedScene();
        for (const auto& [name, picture] :
             {std::pair{"picture_a.bgra", &shared.pictureA}, {"picture_b.bgra", &shared.pictureB}})
            std::ofstream(base + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(picture->data()),
                       std::streamsize(picture->size() * 4));
        const std::pair<const char*, const Scene*> meshes[] = {
            {"mesh_frame.txt", &shared},
            {"mesh_100.txt", &GridScene(9, false)},
            {"mesh_10000.txt", &GridScene(99, true)}};
        for (const auto& [name, scene] : meshes) {
            std::ofstream out(base + "/" + name);
            out << Width << ' ' << Height << ' ' << scene->vertices.size() / 2 << ' '
                << scene->triangles.size() / 3 << " 0.4\n";
            for (size_t i = 0; i < scene->vertices.size() / 2; ++i)
                out << scene->vertices[2 * i] << ' ' << scene->vertices[2 * i + 1] << ' '
                    << scene->sourceA[2 * i] << ' ' << scene->sourceA[2 * i + 1] << ' '
                    << scene->sourceB[2 * i] << ' ' << scene->sourceB[2 * i + 1] << '\n';
            for (size_t i = 0; i < scene->triangles.size(); i += 3)
                out << scene->triangles[i] << ' ' << scene->triangles[i + 1] << ' '
                    << scene->triangles[i + 2] << '\n';
        }
    }
}

BENCHMARK(BM_SaveScenes)->Iterations(1);

}  // namespace

namespace {

// The whole frame through RenderMorphFrame on a layout: fitting, positions, fades, the
// background and the mesh, as the render driver runs it for a file.
class LayoutScene {
public:
    LayoutScene() {
        InitEngine();
        Scene& scene = SharedScene();
        auto layout = std::make_unique<Layout>();
        layout->settings.width = Width;
        layout->settings.height = Height;
        auto morph = std::make_unique<Morph>(layout.get());
        morph->Options.SetDefaults();
        morph->Options.BackgroundColor = 0;
        for (int side = 0; side < 2; ++side) {
            morph->Pictures[side].Bitmap = AllocateBitmap32(Width, Height);
            std::memcpy(FreeImage_GetBits(morph->Pictures[side].Bitmap.get()),
                        (side == 0 ? scene.pictureA : scene.pictureB).data(),
                        size_t{Width} * Height * 4);
        }
        // The scene's dots, in picture coordinates (y downward) for both pictures.
        for (int i = 0; i < scene.dotCount; ++i) {
            Dot dot;
            dot.X[0] = scene.sourceA[2 * i];
            dot.Y[0] = scene.sourceA[2 * i + 1];
            dot.X[1] = float(scene.vertices[2 * i]);
            dot.Y[1] = float(scene.vertices[2 * i + 1]);
            morph->Dots.push_back(dot);
        }
        layout->morphs.push_back(std::move(morph));
        Engine().CurrentLayout = std::move(layout);
        Engine().CurrentLayout->morphs[0]->RebuildLinkGroupMeshes();
        dotCount = scene.dotCount;
    }
    int dotCount = 0;
};

// Arguments: bilinear (the layout's smoothing), alpha, threads (0 = every core), vector
// lanes (0 the best for each span, 8 as a processor without 16 lanes runs).
void BM_RenderMorphFrame(benchmark::State& state) {
    static LayoutScene layoutScene;
    Layout& layout = *Engine().CurrentLayout;
    layout.morphs[0]->Options.Smooth = int(state.range(0));
    layout.settings.morph_alpha = int(state.range(1));
    SetFrameRenderThreads(int(state.range(2)));
    SetFrameRenderLanes(int(state.range(3)));
    for (auto _ : state) {
        int width = Width, height = Height;
        uint32_t* pixels = nullptr;
        RenderMorphFrame(1, 0, 6, -1, &width, &height, 0, 0, Width, Height, 1, 1, 0, 0, 0, 0,
                         &pixels);
        benchmark::DoNotOptimize(pixels);
    }
    SetFrameRenderThreads(0);
    SetFrameRenderLanes(0);
    state.counters["per_pixel"] =
        benchmark::Counter(double(Width) * Height, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.counters["dots"] = layoutScene.dotCount;
}

BENCHMARK(BM_RenderMorphFrame)
    ->ArgNames({"bilinear", "alpha", "threads", "lanes"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}, {0, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
