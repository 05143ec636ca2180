#include <benchmark/benchmark.h>

#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

namespace {

// One open undo group collecting many commands, as pasting thousands of dots does: each new
// command is merged into the oldest matching one of the group, or appended.
void BM_UndoGroupCollects(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ClearUndo();
        BeginUndoGroup(UndoDotsPaste);
        for (int i = 0; i < count; ++i) {
            PushUndo(MakeUndo<AddDotsCommand>(0, i));
            // Moves of one dot fold into one command; each dot has its own.
            PushUndo(MakeUndo<MoveDotCommand>(0, 0, -1, i, 0.0f, 0.0f, 1.0f, 1.0f));
            PushUndo(MakeUndo<MoveDotCommand>(0, 0, -1, i, 1.0f, 1.0f, 2.0f, 2.0f));
        }
        CloseUndoGroup();
        benchmark::DoNotOptimize(GetUndoCount());
    }
    ClearUndo();
}
BENCHMARK(BM_UndoGroupCollects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
