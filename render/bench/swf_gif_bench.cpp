// Writing speed of the SWF and animated GIF writers: 100 frames of 640 x 480 each (the GIF
// writer's argument: threads mapping and compressing frames, 0 for one per core); and how
// long a cancelled animated GIF takes to go away.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "render/writers/animated_gif_writer.h"
#include "render/writers/swf_writer.h"

namespace {

// Frames is also the count each writer is given in Init, and it is the per-iteration figure behind
// the frames/s counter.
constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Frames = 100;

// A few distinct smooth frames, cycled, so each one differs from the one before.
std::vector<std::vector<uint32_t>> MakeFrames() {
    // Eight frames are made, and WriteFrame picks them with i % 8, so frame 9 reuses frame 1's
    // pixels. Over 100 frames, buffers 0 to 3 are written 13 times and 4 to 7 are written 12
    // times.
    std::vector<std::vector<uint32_t>> frames(8, std::vector<uint32_t>(Width * Height));
    for (size_t f = 0; f < frames.size(); ++f) {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Each channel is masked to one byte. Red rises across a row and shifts by 30 per
                // frame: at x = 320, frame 0 has red 127 (81600 / 640 truncated) and frame 1 has
                // 157.
                const uint32_t r = static_cast<uint32_t>((x * 255 / Width + f * 30) & 0xFF);
                const uint32_t g = static_cast<uint32_t>((y * 255 / Height + f * 10) & 0xFF);
                const uint32_t b = static_cast<uint32_t>(((x ^ y) / 8 + f * 5) & 0xFF);
                // Alpha is forced opaque and the channels are packed as 0xAARRGGBB. Rows run top
                // to bottom, Width pixels each.
                frames[f][static_cast<size_t>(y) * Width + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
    }
    return frames;
}

// Configure runs on each new writer after Init and before Open, so any setting it makes is already
// in place when Open runs.
template <typename Writer, typename Configure>
void WriteMovie(benchmark::State& state, const char* name, Configure configure) {
    InitEngine();
    // This layout is what carries the 640 x 480 size and 25 fps. Init itself gets only the path,
    // an empty string and the frame count.
    Engine().CurrentLayout = std::make_unique<Layout>();
    OutputSettings& settings = Engine().CurrentLayout->settings;
    settings.width = Width;
    settings.height = Height;
    settings.fps = 25;
    const auto frames = MakeFrames();
    // The folder name carries the process id, so two runs at once do not share output files. The
    // folder is removed after the loop.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavrolin_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // A new writer is made each iteration, so the timed work covers Open, every frame, Finish and
    // PutOutputsInPlace.
    for (auto _ : state) {
        Writer writer;
        writer.Init((folder / name).string(), "", Frames);
        configure(writer);
        if (writer.Open() != 0) state.SkipWithError("Open failed");
        for (int i = 0; i < Frames; ++i) {
            // A failing frame ends this iteration's feed, but Finish is still called below.
            if (writer.WriteFrame(frames[i % frames.size()].data(), i, 1, i == 0) != 0) {
                state.SkipWithError("WriteFrame failed");
                break;
            }
        }
        if (writer.Finish() != 0 || writer.PutOutputsInPlace() != 0)
            state.SkipWithError("Finish failed");
    }
    // kIsIterationInvariantRate multiplies the 100 frames by the iteration count and divides by
    // elapsed time, so 3 iterations in 1.5 s report 200 frames/s.
    state.counters["frames/s"] =
        benchmark::Counter(Frames, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(folder);
    ShutdownEngine();
}

void BM_SwfWriter(benchmark::State& state) {
    // The SWF writer is given nothing beyond Init, so its configure step is empty.
    WriteMovie<SwfWriter>(state, "bench.swf", [](SwfWriter&) {});
}
void BM_AnimatedGifWriter(benchmark::State& state) {
    // The argument 1 keeps mapping and compressing on one thread, and 0 gives one thread per core.
    const int threads = static_cast<int>(state.range(0));
    WriteMovie<AnimatedGifWriter>(
        state, "bench.gif", [threads](AnimatedGifWriter& writer) { writer.mapThreads = threads; });
}

// The time a cancelled animated GIF of 100 pages takes to go away (only Abort is timed).
void BM_AnimatedGifAbort(benchmark::State& state) {
    InitEngine();
    Engine().CurrentLayout = std::make_unique<Layout>();
    OutputSettings& settings = Engine().CurrentLayout->settings;
    settings.width = Width;
    settings.height = Height;
    settings.fps = 25;
    const auto frames = MakeFrames();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavrolin_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        // Making the writer and feeding it 100 frames happen with timing paused. The writer's
        // destructor at the end of the iteration runs with timing on, just after Abort.
        state.PauseTiming();
        AnimatedGifWriter writer;
        writer.Init((folder / "cancelled.gif").string(), "", Frames);
        if (writer.Open() != 0) state.SkipWithError("Open failed");
        for (int i = 0; i < Frames; ++i)
            if (writer.WriteFrame(frames[i % frames.size()].data(), i, 1, false) != 0) break;
        state.ResumeTiming();
        writer.Abort();
    }
    std::filesystem::remove_all(folder);
    ShutdownEngine();
}

BENCHMARK(BM_SwfWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnimatedGifWriter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Only two iterations are run, since each one pays for 100 untimed frames first.
BENCHMARK(BM_AnimatedGifAbort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
