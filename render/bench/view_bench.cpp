// Picture window drawing: a 1600 x 1200 block of a 4400 x 3300 picture shown at zoom 37,
// with 150 dots, lines between neighbours and the triangle mesh over it; once the picture
// alone, once with every overlay. Report: ms per view (Time).

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "render/views/picture_view_drawing.h"

namespace {

// The picture is larger than the 1600 x 1200 view that each iteration asks for.
constexpr int PictureWidth = 4400;
constexpr int PictureHeight = 3300;

// overlays chooses between the bare picture and the picture with dots, lines and triangles. Either
// way the layout holds one morph with one 32-bit picture.
void InstallLayout(bool overlays) {
    auto layout = std::make_unique<Layout>();
    layout->InsertMorph(0, MorphTypeMorph);
    Morph& morph = *layout->morphs[0];
    morph.Pictures[0].Bitmap = AllocateBitmap32(PictureWidth, PictureHeight);
    FIBITMAP* bitmap = morph.Pictures[0].Bitmap.get();
    // A fixed seed gives the same pixels and dot positions on every run, so timings can be
    // compared.
    std::mt19937 rng(7);
    for (int row = 0; row < PictureHeight; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, row));
        for (int column = 0; column < PictureWidth; ++column)
            line[column] = 0xFF000000u | static_cast<uint32_t>(column / 17) << 16 |
                           static_cast<uint32_t>(row / 13) << 8 | (rng() & 0xFF);
    }
    if (overlays) {
        std::uniform_real_distribution<float> x(0, PictureWidth - 1), y(0, PictureHeight - 1);
        for (int i = 0; i < 150; ++i) {
            Dot dot;
            // Both X slots of a dot get the same position, and so do both Y slots.
            dot.X[0] = dot.X[1] = x(rng);
            dot.Y[0] = dot.Y[1] = y(rng);
            morph.Dots.push_back(dot);
        }
        // Lines join dot i to dot i + 1 for i = 0, 10, ..., 140, which makes 15 lines.
        for (int i = 0; i + 1 < 150; i += 10) morph.Lines.push_back({i, i + 1});
    }
    morph.Options.DotsInPictures = overlays;
    morph.Options.LinesInPictures = overlays;
    morph.Options.TrianglesInPictures = overlays;
    Engine().CurrentLayout = std::move(layout);
    // The meshes are rebuilt and the zoom is applied only after the layout is installed in the
    // engine.
    Morph& installed = *CurrentLayout()->morphs[0];
    installed.RebuildLinkGroupMeshes();
    installed.ApplyPictureZoom(0, -1, 37.0f);
}

void BM_PictureView(benchmark::State& state) {
    InitEngine();
    InstallLayout(state.range(0) != 0);
    for (auto _ : state) {
        // The position and size are passed by pointer and the call may change them, so they are
        // reset each iteration.
        int x = 0, y = 0, width = 1600, height = 1200;
        uint32_t* pixels = nullptr;
        if (RenderPictureView(0, 0, -1, &x, &y, &width, &height, &pixels) != 0) {
            state.SkipWithError("view not drawn");
            break;
        }
        benchmark::DoNotOptimize(pixels);
    }
    // Items are pixels, 1,920,000 per view.
    state.SetItemsProcessed(state.iterations() * 1600 * 1200);
    ShutdownEngine();
}

}  // namespace

BENCHMARK(BM_PictureView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
