// Long still sequences: whole-layout renders of 1,000 and 20,000 stills of 8 x 8 pixels into
// BMP files (the cheapest still to make, so that what is measured is the handling of the files),
// each into a new folder, under a base name of 20 bytes and of 200 (longer than a temporary name
// keeps whole); "still_us" is the time per still, which stays the same whatever the length and
// the name when a render's cost grows with its length alone. Run under `ulimit -n 1024`, the
// 20,000 stills show that a render holds a fixed number of descriptors. Then the planning of a
// 20,000-still render's files, the list that the replace question is asked from before the render
// starts: into an empty folder (0), and over the stills of a render before (1).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "render/driver/render_driver.h"
#include "render/driver/render_files.h"

namespace {

constexpr int StillSide = 8;

int FlatFrame(int slot, int /*morph*/, int frame, int, int* width, int* height, int, int, int, int,
              int, int, int, int, int, int, uint32_t** pixels) {
    const uint64_t count = static_cast<uint64_t>(*width) * *height;
    if (EnsureScratchBuffer(slot, count * 4) != 0) return 1;
    uint32_t* out = GetRenderSlot(slot).pixels;
    for (uint64_t i = 0; i < count; ++i) out[i] = static_cast<uint32_t>(frame) * 2654435761u;
    *pixels = out;
    return 0;
}

// One morph of `stills` frames without holds: as many stills.
void UseSequenceLayout(int stills) {
    auto layout = std::make_unique<Layout>();
    layout->settings.width = StillSide;
    layout->settings.height = StillSide;
    auto morph = std::make_unique<Morph>(layout.get());
    morph->Options.Frames = stills;
    layout->morphs.push_back(std::move(morph));
    Engine().CurrentLayout = std::move(layout);
}

// In memory where the machine has it (/dev/shm), so that a still's sync costs nothing and the
// figures show the program's own work, not the disk's.
std::string NewFolder() {
    const char* parent = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(parent) + "/tavrolin_sequence_bench_XXXXXX";
    return std::string(mkdtemp(pattern.data())) + "/";
}

// A base name of `bytes` bytes with its extension.
std::string StillName(int64_t bytes) {
    return std::string(static_cast<size_t>(bytes), 's') + ".bmp";
}

void BM_StillSequence(benchmark::State& state) {
    const int stills = static_cast<int>(state.range(0));
    const std::string name = StillName(state.range(1));
    InitEngine();
    UseSequenceLayout(stills);
    const FrameRenderFn previous = SetFrameRenderer(FlatFrame);
    std::chrono::duration<double> total{};
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = NewFolder();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int result =
            RenderLayoutToFile(ToInt(OutputType::OutputBmp), (folder + name).c_str(), "");
        total += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        state.ResumeTiming();
        if (result != 0) {
            state.SkipWithError("render failed");
            break;
        }
    }
    state.counters["still_us"] =
        total.count() * 1e6 / (static_cast<double>(state.iterations()) * stills);
    SetFrameRenderer(previous);
    ShutdownEngine();
}

void BM_PlanStillSequence(benchmark::State& state) {
    const int stills = static_cast<int>(state.range(0));
    InitEngine();
    UseSequenceLayout(stills);
    const FrameRenderFn previous = SetFrameRenderer(FlatFrame);
    const std::string folder = NewFolder();
    const std::string path = folder + "still.bmp";
    if (state.range(1) != 0 &&
        RenderLayoutToFile(ToInt(OutputType::OutputBmp), path.c_str(), "") != 0)
        state.SkipWithError("render failed");
    for (auto _ : state) {
        const auto plan = PlanRenderFiles(ToInt(OutputType::OutputBmp), path, true);
        benchmark::DoNotOptimize(plan.data());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    SetFrameRenderer(previous);
    ShutdownEngine();
}

}  // namespace

BENCHMARK(BM_StillSequence)
    ->ArgNames({"stills", "name_bytes"})
    ->Args({1000, 20})
    ->Args({1000, 200})
    ->Args({20000, 20})
    ->Args({20000, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlanStillSequence)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
