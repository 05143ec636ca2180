#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_loader.h"
#include "engine/pictures/picture_set.h"

namespace fs = std::filesystem;

namespace {

constexpr int Morphs = 20;
constexpr int Width = 4000;
constexpr int Height = 3000;

// Twenty plain morphs over a chain of 4000 x 3000 photo-like JPEGs: morph i goes from photo i
// to photo i + 1, so every inner photo is used by two morphs (made once per run).
const std::vector<std::string>& Photos() {
    static std::vector<std::string> paths = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("tavrolin_open_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        static const fs::path made_folder = folder;
        std::atexit([] { fs::remove_all(made_folder); });
        std::vector<std::string> made;
        BitmapHandle bitmap(FreeImage_Allocate(Width, Height, 24));
        for (int i = 0; i <= Morphs; ++i) {
            for (int y = 0; y < Height; ++y) {
                BYTE* line = FreeImage_GetScanLine(bitmap.get(), y);
                for (int x = 0; x < Width; ++x) {
                    line[3 * x] = static_cast<BYTE>((x / 7 + y / 5 + i * 31) & 0xFF);
                    line[3 * x + 1] = static_cast<BYTE>(((x ^ y) / 3 + i) & 0xFF);
                    line[3 * x + 2] = static_cast<BYTE>((x * y / 997 + i * 7) & 0xFF);
                }
            }
            made.push_back((folder / ("photo" + std::to_string(i) + ".jpg")).string());
            FreeImage_Save(FIF_JPEG, bitmap.get(), made.back().c_str(), 90);
        }
        return made;
    }();
    return paths;
}

// With `loop`, the last morph goes back to the first photo instead of on to a 21st, so every
// photo is used by two morphs, as in a show that runs round.
std::unique_ptr<Layout> ChainLayout(bool loop) {
    auto layout = std::make_unique<Layout>();
    for (int i = 0; i < Morphs; ++i) {
        layout->morphs.push_back(std::make_unique<Morph>(layout.get()));
        layout->morphs.back()->Pictures[0].PicturePath = Photos()[i];
        layout->morphs.back()->Pictures[1].PicturePath = Photos()[loop ? (i + 1) % Morphs : i + 1];
    }
    return layout;
}

// Bytes of pixels held, each shared bitmap counted once.
double HeldBytes(const Layout& layout) {
    std::set<const FIBITMAP*> seen;
    double bytes = 0;
    for (const auto& morph : layout.morphs)
        for (const MorphPicture& picture : morph->Pictures)
            if (picture.Bitmap && seen.insert(picture.Bitmap.get()).second)
                bytes += double(FreeImage_GetPitch(picture.Bitmap.get())) *
                         FreeImage_GetHeight(picture.Bitmap.get());
    return bytes;
}

// What opening a layout does with its pictures: all decoded in parallel, shared by file.
// Argument: whether the chain loops.
void BM_OpenTwentyPhotoMorphs(benchmark::State& state) {
    InitEngine();
    Photos();
    double held = 0;
    for (auto _ : state) {
        Engine().CurrentLayout = ChainLayout(state.range(0) != 0);
        ReloadAllPictures();
        held = HeldBytes(*Engine().CurrentLayout);
        state.PauseTiming();
        Engine().CurrentLayout.reset();
        state.ResumeTiming();
    }
    state.counters["MB_held"] = held / 1e6;
    ShutdownEngine();
}

// The way it went before: every side decoded on its own, one after another. Argument: whether
// the chain loops.
void BM_OpenTwentyPhotoMorphsOneByOne(benchmark::State& state) {
    InitEngine();
    Photos();
    double held = 0;
    for (auto _ : state) {
        Engine().CurrentLayout = ChainLayout(state.range(0) != 0);
        for (auto& morph : Engine().CurrentLayout->morphs) {
            for (MorphPicture& picture : morph->Pictures) {
                FIBITMAP* loaded = nullptr;
                int width = 0, height = 0;
                LoadPictureBitmap(picture.PicturePath.c_str(), nullptr, &loaded, &width, &height);
                picture.Bitmap = BitmapHandle(loaded);
            }
        }
        held = HeldBytes(*Engine().CurrentLayout);
        state.PauseTiming();
        Engine().CurrentLayout.reset();
        state.ResumeTiming();
    }
    state.counters["MB_held"] = held / 1e6;
    ShutdownEngine();
}

// Twenty morphs over the 21 JPEGs (sorted by name) of the folder that TAVROLIN_BENCH_PHOTOS
// names, such as the side-by-side script makes from camera photos: one open in a fresh
// process, with the process's peak memory before it (MB_before) and after it (MB_peak).
void BM_OpenCameraPhotos(benchmark::State& state) {
    const char* folder = std::getenv("TAVROLIN_BENCH_PHOTOS");
    std::vector<std::string> photos;
    if (folder != nullptr && fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
    if (photos.size() != Morphs + 1) {
        state.SkipWithError("TAVROLIN_BENCH_PHOTOS names no folder of 21 JPEGs");
        return;
    }
    std::sort(photos.begin(), photos.end());
    InitEngine();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double before = double(usage.ru_maxrss) * 1024 / 1e6;
    double held = 0;
    for (auto _ : state) {
        auto layout = std::make_unique<Layout>();
        for (int i = 0; i < Morphs; ++i) {
            layout->morphs.push_back(std::make_unique<Morph>(layout.get()));
            layout->morphs.back()->Pictures[0].PicturePath = photos[i];
            layout->morphs.back()->Pictures[1].PicturePath = photos[i + 1];
        }
        Engine().CurrentLayout = std::move(layout);
        ReloadAllPictures();
        held = HeldBytes(*Engine().CurrentLayout);
    }
    getrusage(RUSAGE_SELF, &usage);
    state.counters["MB_held"] = held / 1e6;
    state.counters["MB_before"] = before;
    state.counters["MB_peak"] = double(usage.ru_maxrss) * 1024 / 1e6;
    Engine().CurrentLayout.reset();
    ShutdownEngine();
}

// Both chains, open and looped, each opened twice.
void ChainArguments(benchmark::internal::Benchmark* bench) {
    bench->ArgName("loop")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_OpenTwentyPhotoMorphs)->Apply(ChainArguments);
BENCHMARK(BM_OpenTwentyPhotoMorphsOneByOne)->Apply(ChainArguments);
BENCHMARK(BM_OpenCameraPhotos)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
