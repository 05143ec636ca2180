// Reading 300 frames of a 640x480 movie, in order and in random order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media/movie_reader.h"
#include "media/test_movie_maker.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// 300 frames at 25 fps: 12 seconds of movie read per pass.
constexpr int kFrames = 300;
constexpr double kRate = 25.0;

// One movie per container for the whole run, written on first use.
const std::string& benchMovie(const std::string& format, const std::string& encoder,
                              const std::string& extension) {
    // Static folder and cache, so each format and encoder pair is written once per process; the
    // key joins the format and encoder strings.
    static TestFolder folder("bench");
    static std::vector<std::pair<std::string, std::string>> made;
    for (const auto& [key, path] : made)
        if (key == format + encoder) return path;
    // FFmpeg logging is silenced before the first movie is written and stays off for the run.
    av_log_set_level(AV_LOG_QUIET);
    TestMovieSpec spec;
    spec.format = format;
    spec.encoder = encoder;
    spec.width = 640;
    spec.height = 480;
    spec.frames = kFrames;
    // A key frame every 12 frames, so the nearest key frame before any frame is at most 11 frames
    // back.
    spec.keyFrameInterval = 12;
    const std::string path = folder.File("bench_" + encoder + "." + extension);
    // The result is not checked; a movie that failed to write shows up as the SkipWithError below
    // when Open fails.
    WriteTestMovie(path, spec);
    made.emplace_back(format + encoder, path);
    return made.back().second;
}

void readFrames(benchmark::State& state, const std::string& path, bool randomOrder) {
    std::vector<int> order(kFrames);
    for (int i = 0; i < kFrames; ++i) order[i] = i;
    // Fixed seed 11, so every run reads the same order.
    if (randomOrder) std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<unsigned int> pixels(640 * 480);
    std::int64_t seeks = 0;
    for (auto _ : state) {
        // A new reader on each iteration, so Open and its length scan are timed too, and SeekCount
        // starts at zero on every pass.
        CMovieReader reader;
        if (reader.Open(path.c_str()) != MovieOpenOk) {
            state.SkipWithError("cannot open the movie");
            return;
        }
        // frame / kRate is the frame's own start time, which ReadFrame rounds to 100 ns units, so
        // each read names exactly one frame.
        for (int frame : order) reader.ReadFrame(frame / kRate, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        seeks += reader.SeekCount();
    }
    // frames/s is all frames read over every iteration, reported as a rate; seeks/pass is the mean
    // SeekCount per Open.
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["seeks/pass"] = static_cast<double>(seeks) / state.iterations();
}

void BM_Mpeg4AviSequential(benchmark::State& state) {
    readFrames(state, benchMovie("avi", "mpeg4", "avi"), false);
}
void BM_Mpeg4AviRandom(benchmark::State& state) {
    readFrames(state, benchMovie("avi", "mpeg4", "avi"), true);
}
void BM_Mpeg1Sequential(benchmark::State& state) {
    readFrames(state, benchMovie("mpeg", "mpeg1video", "mpg"), false);
}
void BM_Mpeg1Random(benchmark::State& state) {
    readFrames(state, benchMovie("mpeg", "mpeg1video", "mpg"), true);
}

BENCHMARK(BM_Mpeg4AviSequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpeg4AviRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpeg1Sequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpeg1Random)->Unit(benchmark::kMillisecond);

}  // namespace
