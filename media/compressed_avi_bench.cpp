// Whole-layout renders of 100 frames of the two-picture morph into a compressed AVI (MPEG-4 at
// quality 80: quantiser 7, FFmpeg's default key-frame interval) through the real frame
// renderer and this module's movie writer: frames per second. The arguments: width, height,
// encoder threads (0: one per core) and 1 where the next frame renders while this one is
// encoded (as users render) or 0 where each frame is rendered and encoded in turn.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/engine_core.h"
#include "media/movie_callbacks.h"
#include "media/movie_writer.h"
#include "render/bench/bench_layout.h"
#include "render/driver/render_driver.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int FramesPerRender = 100;

void BM_MorphToCompressedAvi(benchmark::State& state) {
    av_log_set_level(AV_LOG_QUIET);
    InitEngine();
    InstallMovieCallbacks();
    UseBenchLayout(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true,
                   FramesPerRender);
    SetMovieEncoderThreads(static_cast<int>(state.range(2)));
    SetRenderAhead(state.range(3) != 0);
    // The side-by-side script keeps the movie to compare its size with ffmpeg's.
    const char* keep = std::getenv("TAVROLIN_BENCH_KEEP_FRAMES");
    char pattern[] = "/tmp/tavrolin_avi_bench_XXXXXX";
    const std::string dir = keep != nullptr && keep[0] != '\0'
                                ? std::string(keep) + "/"
                                : std::string(mkdtemp(pattern)) + "/";
    for (auto _ : state) {
        if (RenderLayoutToFile(OutputAvi, (dir + "movie.avi").c_str(), "mpeg4|80|0|0") != 0) {
            state.SkipWithError("render failed");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FramesPerRender, benchmark::Counter::kIsRate);
    SetRenderAhead(true);
    SetMovieEncoderThreads(0);
    std::error_code ignored;
    if (keep == nullptr || keep[0] == '\0') std::filesystem::remove_all(dir, ignored);
    ShutdownEngine();
}

}  // namespace

BENCHMARK(BM_MorphToCompressedAvi)
    ->Args({1280, 720, 1, 0})
    ->Args({1280, 720, 0, 1})
    ->Args({1920, 1080, 1, 0})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 0, 0})
    ->Args({1920, 1080, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
