#include <benchmark/benchmark.h>

#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/timeline/timeline_table.h"

namespace {

// The timeline rebuilt after an edit of a layout of two morphs of 10^7 transition frames
// each, with the transition frames shown.
void BM_TimelineRebuildLongMorphs(benchmark::State& state) {
    InitEngine();
    auto layout = std::make_unique<Layout>();
    for (int type : {MorphTypeMorph, MorphTypeLinked}) {
        layout->morphs.push_back(std::make_unique<Morph>(layout.get()));
        layout->morphs.back()->Type = type;
        layout->morphs.back()->Options.Frames = static_cast<int>(state.range(0));
    }
    Engine().CurrentLayout = std::move(layout);
    SetShowMorphFrames(1);
    for (auto _ : state) {
        GetTimelineTable().Rebuild();
        benchmark::DoNotOptimize(GetTimelineColumnCount());
    }
    ShutdownEngine();
}
BENCHMARK(BM_TimelineRebuildLongMorphs)->Arg(1000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
