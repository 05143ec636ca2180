// What the read-back of a render's files once all are in place (ReadBackPlacedFile) costs per
// still on the file systems that programs in user space serve: a bindfs view of a folder on this
// machine's disk, exFAT through exfat-fuse and FAT through fusefat (each a 16 MiB volume, as the
// tests mount them), against the same read on that disk itself (ext4 here), where no render reads
// back. 40 stills of 16 KiB and of 256 KiB (a small and a large PNG) are put in place as a render
// puts them, then read back, each opened anew as the render opens it; "still_us" is the time per
// still read back, "placed_us" the time it took to write and place one, for scale. A kind this
// machine cannot mount (exfat-fuse needs root for its loop device) is skipped, saying why.
// "progress" 1 tells each read-back's progress by the chunk (file_work_progress.h) to a callback
// that does what the render's does between its reports (it looks at the clock), 0 tells none, as
// before progress was told: the difference is what telling it costs. BM_ReadBackMovie does the
// same for one movie of 12 MiB, where the progress is told 12 times a read ("mib_per_s").

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/file_work_progress.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/replacement_file.h"
#include "tests/support/fat_volume.h"
#include "tests/support/fuse_view.h"

namespace {

constexpr int Stills = 40;

enum class Place { LocalDisk, BindfsView, ExfatFuse, Fusefat };
const char* const PlaceNames[] = {"local disk", "bindfs view", "exfat-fuse", "fusefat"};

// A folder of the kind, for as long as the object lives; path() is empty where the kind cannot be
// had here, and reason() says why.
class PlaceToWrite {
public:
    explicit PlaceToWrite(Place place) {
        std::string pattern = "/tmp/tavrolin_read_back_bench_XXXXXX";
        m_local = std::string(mkdtemp(pattern.data()));
        switch (place) {
            case Place::LocalDisk:
                m_path = m_local;
                return;
            case Place::BindfsView:
                m_view = std::make_unique<FuseView>(m_local);
                Take(m_view->mounted(), m_view->path(), m_view->reason());
                return;
            case Place::ExfatFuse:
            case Place::Fusefat:
                m_volume = std::make_unique<FatVolume>(place == Place::ExfatFuse
                                                           ? FatVolume::Kind::FuseExfat
                                                           : FatVolume::Kind::FuseFat);
                Take(m_volume->mounted(), m_volume->path(), m_volume->reason());
                return;
        }
    }
    ~PlaceToWrite() {
        m_view.reset();
        m_volume.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_local, ignored);
    }
    PlaceToWrite(const PlaceToWrite&) = delete;
    PlaceToWrite& operator=(const PlaceToWrite&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    void Take(bool mounted, const std::string& path, const std::string& reason) {
        if (mounted)
            m_path = path;
        else
            m_reason = reason;
    }

    std::string m_local;
    std::unique_ptr<FuseView> m_view;
    std::unique_ptr<FatVolume> m_volume;
    std::string m_path;
    std::string m_reason;
};

struct PlacedStill {
    std::string path;
    std::optional<ContentDigest> digest;
    int64_t size = 0;
};

// What the render does with a report of progress that is not yet due: it looks at the clock.
FileWorkProgress ProgressLikeTheRender(bool tell) {
    if (!tell) return {};
    return [last = std::chrono::steady_clock::now()](FileWork, int64_t, int64_t) mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(100)) last = now;
        return true;
    };
}

void BM_ReadBack(benchmark::State& state) {
    const PlaceToWrite place(static_cast<Place>(state.range(0)));
    if (place.path().empty()) {
        state.SkipWithError(place.reason().c_str());
        return;
    }
    std::mt19937 random(7);
    std::string bytes(static_cast<size_t>(state.range(1)) * 1024, '\0');
    std::vector<PlacedStill> stills;
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= Stills; ++n) {
        for (char& byte : bytes) byte = static_cast<char>(random());
        ReplacementFile file;
        const std::string path = place.path() + "/frames" + std::to_string(n) + ".png";
        if (file.Create(path) != Ok || !file.Write(bytes) || !file.Commit()) {
            state.SkipWithError("a still could not be placed");
            return;
        }
        stills.push_back({path, file.PlacedDigest(), file.PlacedIdentity()->size});
    }
    const std::chrono::duration<double> placing = std::chrono::steady_clock::now() - start;
    std::chrono::duration<double> reading{};
    const FileWorkProgress progress = ProgressLikeTheRender(state.range(2) != 0);
    for (auto _ : state) {
        const auto from = std::chrono::steady_clock::now();
        for (const PlacedStill& still : stills) {
            if (ReadBackPlacedFile(still.path, still.digest, still.size, progress) != 0) {
                state.SkipWithError("a still did not read back as written");
                return;
            }
        }
        reading += std::chrono::steady_clock::now() - from;
    }
    state.SetLabel(PlaceNames[state.range(0)]);
    state.counters["still_us"] =
        reading.count() * 1e6 / (static_cast<double>(state.iterations()) * Stills);
    state.counters["placed_us"] = placing.count() * 1e6 / Stills;
}

void BM_ReadBackMovie(benchmark::State& state) {
    const PlaceToWrite place(static_cast<Place>(state.range(0)));
    if (place.path().empty()) {
        state.SkipWithError(place.reason().c_str());
        return;
    }
    std::mt19937 random(7);
    std::string bytes(size_t{12} << 20, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    ReplacementFile file;
    const std::string path = place.path() + "/movie.avi";
    if (file.Create(path) != Ok || !file.Write(bytes) || !file.Commit()) {
        state.SkipWithError("the movie could not be placed");
        return;
    }
    const FileWorkProgress progress = ProgressLikeTheRender(state.range(1) != 0);
    for (auto _ : state) {
        if (ReadBackPlacedFile(path, file.PlacedDigest(), std::ssize(bytes), progress) != 0) {
            state.SkipWithError("the movie did not read back as written");
            return;
        }
    }
    state.SetLabel(PlaceNames[state.range(0)]);
    state.counters["mib_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 12,
                                                     benchmark::Counter::kIsRate);
}

const std::vector<int64_t> EveryPlace = {
    static_cast<int>(Place::LocalDisk), static_cast<int>(Place::BindfsView),
    static_cast<int>(Place::ExfatFuse), static_cast<int>(Place::Fusefat)};

}  // namespace

BENCHMARK(BM_ReadBack)
    ->ArgNames({"place", "kib", "progress"})
    ->ArgsProduct({EveryPlace, {16, 256}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ReadBackMovie)
    ->ArgNames({"place", "progress"})
    ->ArgsProduct({EveryPlace, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
