// Whole-layout renders of 100 frames at 640 x 480 and 1920 x 1080 into an uncompressed AVI,
// JPEG stills, an SWF and an animated GIF, and at 720p and 1080p into PNG stills: frames per
// second, and the share of the time the writer takes (all that is not spent inside the frame
// source). "Morph" renders a two-picture morph with a dot mesh through the real frame
// renderer, "Pattern" paints frames without one, which shows the writer alone. The third
// argument is 1 where the next frame renders while the writer writes this one (as users
// render), 0 where each frame is rendered and written in turn. At the largest output size
// (16384 x 16384, a gibibyte a frame) a few patterned frames go to PNG stills and an animated
// GIF once: run under /usr/bin/time -v, the peak memory shows what the frames in flight take.

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "render/bench/bench_layout.h"
#include "render/driver/render_driver.h"
#include "render/frame/morph_frame.h"

namespace {

constexpr int FramesPerRender = 100;
constexpr int FramesAtTheLargestSize = 6;

using Clock = std::chrono::steady_clock;
Clock::duration g_renderTime{};

// A frame with detail everywhere that changes from frame to frame, so the JPEG coder has as
// much to do as with a real picture.
int PatternFrame(int slot, int /*morph*/, int frame, int, int* width, int* height, int, int, int,
                 int, int, int, int, int, int, int, uint32_t** pixels) {
    const uint64_t count = static_cast<uint64_t>(*width) * *height;
    if (EnsureScratchBuffer(slot, count * 4) != 0) return 1;
    uint32_t* out = GetRenderSlot(slot).pixels;
    for (int y = 0; y < *height; ++y)
        for (int x = 0; x < *width; ++x)
            out[static_cast<size_t>(y) * *width + x] = static_cast<uint32_t>(
                ((x * 3 + frame * 5) & 255) << 16 | ((y * 5) & 255) << 8 | ((x ^ y) & 255));
    *pixels = out;
    return 0;
}

FrameRenderFn g_source = nullptr;

int TimedFrame(int slot, int morph, int frame, int keyLocation, int* width, int* height,
               int regionX, int regionY, int regionWidth, int regionHeight, int useOptions,
               int speed, int exact, int drawDots, int drawLines, int drawTriangles,
               uint32_t** pixels) {
    const Clock::time_point start = Clock::now();
    const int result = g_source(slot, morph, frame, keyLocation, width, height, regionX, regionY,
                                regionWidth, regionHeight, useOptions, speed, exact, drawDots,
                                drawLines, drawTriangles, pixels);
    g_renderTime += Clock::now() - start;
    return result;
}

void RenderLayout(benchmark::State& state, FrameRenderFn source, int type, const char* name,
                  int frames = FramesPerRender) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    InitEngine();
    UseBenchLayout(width, height, source != PatternFrame, frames);
    // The side-by-side script keeps the frames of a render to hand them to ffmpeg.
    const char* keep = std::getenv("TAVROLIN_BENCH_KEEP_FRAMES");
    char pattern[] = "/tmp/tavrolin_driver_bench_XXXXXX";
    const std::string dir = keep != nullptr && keep[0] != '\0'
                                ? std::string(keep) + "/"
                                : std::string(mkdtemp(pattern)) + "/";
    g_source = source;
    SetRenderAhead(state.range(2) != 0);
    const FrameRenderFn previous = SetFrameRenderer(TimedFrame);
    g_renderTime = {};

    Clock::duration total{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (RenderLayoutToFile(type, (dir + name).c_str(), "") != 0) {
            state.SkipWithError("render failed");
            break;
        }
        total += Clock::now() - start;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                               benchmark::Counter::kIsRate);
    const double seconds = std::chrono::duration<double>(total).count();
    const double rendering = std::chrono::duration<double>(g_renderTime).count();
    state.counters["writer_share"] = seconds > 0 ? (seconds - rendering) / seconds : 0.0;

    SetFrameRenderer(previous);
    SetRenderAhead(true);
    std::error_code ignored;
    if (keep == nullptr || keep[0] == '\0') std::filesystem::remove_all(dir, ignored);
    ShutdownEngine();
}

void BM_MorphToUncompressedAvi(benchmark::State& state) {
    RenderLayout(state, RenderMorphFrame, ToInt(OutputType::OutputUncompressedAvi), "movie.avi");
}
void BM_MorphToJpegStills(benchmark::State& state) {
    RenderLayout(state, RenderMorphFrame, ToInt(OutputType::OutputJpeg), "still.jpg");
}
void BM_MorphToPngStills(benchmark::State& state) {
    RenderLayout(state, RenderMorphFrame, ToInt(OutputType::OutputPng), "still.png");
}
void BM_MorphToSwf(benchmark::State& state) {
    RenderLayout(state, RenderMorphFrame, ToInt(OutputType::OutputSwf), "movie.swf");
}
void BM_MorphToAnimatedGif(benchmark::State& state) {
    RenderLayout(state, RenderMorphFrame, ToInt(OutputType::OutputAnimatedGif), "movie.gif");
}
void BM_PatternToUncompressedAvi(benchmark::State& state) {
    RenderLayout(state, PatternFrame, ToInt(OutputType::OutputUncompressedAvi), "movie.avi");
}
void BM_PatternToJpegStills(benchmark::State& state) {
    RenderLayout(state, PatternFrame, ToInt(OutputType::OutputJpeg), "still.jpg");
}
void BM_PatternToPngStills(benchmark::State& state) {
    RenderLayout(state, PatternFrame, ToInt(OutputType::OutputPng), "still.png",
                 FramesAtTheLargestSize);
}
void BM_PatternToAnimatedGif(benchmark::State& state) {
    RenderLayout(state, PatternFrame, ToInt(OutputType::OutputAnimatedGif), "movie.gif",
                 FramesAtTheLargestSize);
}

}  // namespace

BENCHMARK(BM_MorphToUncompressedAvi)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MorphToJpegStills)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MorphToPngStills)
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MorphToSwf)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MorphToAnimatedGif)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PatternToUncompressedAvi)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PatternToJpegStills)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PatternToPngStills)
    ->Args({16384, 16384, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_PatternToAnimatedGif)
    ->Args({16384, 16384, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
