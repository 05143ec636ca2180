// Frames per second of the writers that take every frame themselves: 100 frames into an
// uncompressed AVI and into JPEG stills, at 640 x 480 and 1920 x 1080. And one PNG still of a
// 1080p photo-like frame, through the libraries and through our own encoder.

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "render/encoding/png_alpha.h"
#include "render/encoding/png_encoder.h"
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

// Smooth shading with a little grain, as in a photograph; alpha opaque but for a soft hole.
BitmapHandle PhotoLikeBitmap(int width, int height, bool alpha) {
    BitmapHandle bitmap(FreeImage_Allocate(width, height, alpha ? 32 : 24));
    const unsigned channels = alpha ? 4 : 3;
    std::mt19937 grain(1);
    for (int y = 0; y < height; ++y) {
        uint8_t* line = FreeImage_GetScanLine(bitmap.get(), y);
        for (int x = 0; x < width; ++x) {
            const int shade = (x * 180 / width + y * 60 / height);
            line[x * channels + 0] = static_cast<uint8_t>(shade / 2 + grain() % 6);
            line[x * channels + 1] = static_cast<uint8_t>(shade + grain() % 6);
            line[x * channels + 2] = static_cast<uint8_t>(255 - shade + grain() % 6);
            if (alpha) {
                const int dx = x - width / 2, dy = y - height / 2;
                line[x * channels + 3] =
                    static_cast<uint8_t>(std::min(255, (dx * dx + dy * dy) / 400));
            }
        }
    }
    return bitmap;
}

// range(0): 0 the libraries (the image library for 24-bit, SavePngWithAlpha for 32-bit),
// 1 our own encoder; range(1): 1 with alpha. The libraries write to /dev/null or memory.
void BM_PngStill1080p(benchmark::State& state) {
    const bool ours = state.range(0) != 0, alpha = state.range(1) != 0;
    const BitmapHandle bitmap = PhotoLikeBitmap(1920, 1080, alpha);
    size_t bytes = 0;
    LargeBytes file;
    for (auto _ : state) {
        if (ours) {
            EncodePng(bitmap.get(), alpha, file);
            bytes = file.size();
        } else if (alpha) {
            std::FILE* sink = std::fopen("/dev/null", "wb");
            SavePngWithAlpha(bitmap.get(), sink);
            std::fclose(sink);
        } else {
            FIMEMORY* memory = FreeImage_OpenMemory();
            FreeImage_SaveToMemory(FIF_PNG, bitmap.get(), memory, PNG_DEFAULT);
            bytes = FreeImage_TellMemory(memory);
            FreeImage_CloseMemory(memory);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["stills_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PngStill1080p)
    ->ArgNames({"ours", "alpha"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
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
