// The preview playing a 1280 x 720 two-photo morph of 30 frames at 30 frames per second, in
// proof and in draft speed 3, each frame drawn as the preview paints it (renderer, bottom-up
// rows turned into the window's picture): frames drawn per second against the layout's 30.

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/preview/preview_frame.h"
#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "ui/bridge/engine_facade.h"

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Frames = 30;

// Two photo-sized pictures with detail everywhere and a 4 x 4 grid of dots that moves.
void UseMorph() {
    auto layout = std::make_unique<Layout>();
    layout->settings.width = Width;
    layout->settings.height = Height;
    layout->settings.fps = 30.0f;
    auto morph = std::make_unique<Morph>(layout.get());
    morph->Options.Frames = Frames;
    for (int side = 0; side < 2; ++side) {
        morph->Pictures[side].Bitmap = AllocateBitmap32(Width, Height);
        auto* bits =
            reinterpret_cast<uint32_t*>(FreeImage_GetBits(morph->Pictures[side].Bitmap.get()));
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                bits[static_cast<size_t>(y) * Width + x] = static_cast<uint32_t>(
                    ((x * (3 + side)) & 255) << 16 | ((y * 5) & 255) << 8 | ((x ^ y) & 255));
    }
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            Dot dot;
            dot.X[0] = Width * i / 5.0f;
            dot.Y[0] = Height * j / 5.0f;
            dot.X[1] = dot.X[0] + Width * ((i + j) % 3 - 1) / 40.0f;
            dot.Y[1] = dot.Y[0] + Height * ((i * j) % 3 - 1) / 40.0f;
            morph->Dots.push_back(dot);
        }
    layout->morphs.push_back(std::move(morph));
    Engine().CurrentLayout = std::move(layout);
    Engine().CurrentLayout->morphs[0]->RebuildLinkGroupMeshes();
}

// state.range(0): 0 proof, else the draft speed. The window is the layout's size, so the whole
// frame is drawn every time.
void BM_PreviewPlayback(benchmark::State& state) {
    InitEngine();
    UseMorph();
    auto engine = MakeRealEngineApi();
    PreviewSettings settings;
    settings.proof = state.range(0) == 0 ? 1 : 0;
    settings.draftSpeed = state.range(0) == 0 ? 1 : static_cast<int>(state.range(0));
    settings.stretch = 1;
    const QSize client(Width, Height);
    QImage reuse;
    int frame = 0;
    int64_t drawn = 0;
    for (auto _ : state) {
        PreviewFrameImage image = RenderPreviewFrame(*engine, frame, settings, client,
                                                     QRect(QPoint(0, 0), client), &reuse);
        if (image.image.isNull()) {
            state.SkipWithError("the frame was not drawn");
            break;
        }
        reuse = std::move(image.image);
        frame = (frame + 1) % Frames;
        ++drawn;
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(drawn), benchmark::Counter::kIsRate);
    state.counters["layout_fps"] = 30;
    ShutdownEngine();
}
BENCHMARK(BM_PreviewPlayback)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
