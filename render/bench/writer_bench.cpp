// Frames per second of the writers that take every frame themselves: 100 frames into an
// uncompressed AVI and into JPEG stills, at 640 x 480 and 1920 x 1080.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "render/writers/output_writer.h"

namespace {

constexpr int FramesPerRender = 100;

// name: the output file name in a fresh folder; inMemory puts that folder in /dev/shm to
// measure the writer without the disk.
void WriteFrames(benchmark::State& state, int type, const char* name, bool inMemory = false) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    InitEngine();
    Engine().CurrentLayout = std::make_unique<Layout>();
    OutputSettings& settings = Engine().CurrentLayout->settings;
    settings.width = width;
    settings.height = height;
    settings.quality = 85;
    char disk[] = "/tmp/tavrolin_bench_XXXXXX";
    char memory[] = "/dev/shm/tavrolin_bench_XXXXXX";
    const char* made = mkdtemp(inMemory ? memory : disk);
    if (made == nullptr) {
        state.SkipWithError("no folder for the output");
        ShutdownEngine();
        return;
    }
    const std::string dir = std::string(made) + "/";

    // Two alternating frames with detail everywhere, so JPEG has real work to do.
    std::vector<std::vector<uint32_t>> frames(
        2, std::vector<uint32_t>(static_cast<size_t>(width) * height));
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frames[f][static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(
                    ((x * 3 + f * 50) & 255) << 16 | ((y * 5) & 255) << 8 | ((x ^ y) & 255));

    for (auto _ : state) {
        auto writer = CreateOutputWriter(type, dir + name, "", FramesPerRender);
        if (!writer || writer->Open() != 0) {
            state.SkipWithError("writer did not open");
            break;
        }
        for (int i = 0; i < FramesPerRender; ++i)
            if (writer->WriteFrame(frames[i & 1].data(), i, 1, false) != 0) {
                state.SkipWithError("frame not written");
                break;
            }
        if (writer->Finish() != 0 || writer->PutOutputsInPlace() != 0)
            state.SkipWithError("not finished");
    }
    state.counters["fps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FramesPerRender, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
    ShutdownEngine();
}

void BM_UncompressedAvi(benchmark::State& state) {
    WriteFrames(state, OutputUncompressedAvi, "bench.avi");
}
void BM_UncompressedAviNoDisk(benchmark::State& state) {
    WriteFrames(state, OutputUncompressedAvi, "bench.avi", true);
}
void BM_JpegStills(benchmark::State& state) {
    WriteFrames(state, OutputJpeg, "bench.jpg");
}

}  // namespace

BENCHMARK(BM_UncompressedAvi)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UncompressedAviNoDisk)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_JpegStills)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
