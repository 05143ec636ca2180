#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/engine_core.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"

namespace {

// A layout of one morph followed by a long run of linked morphs (kind 1) or of as many plain
// morphs (kind 0), none with dots, opened from its text.
void BM_OpenLongLayout(benchmark::State& state) {
    const int morphs = static_cast<int>(state.range(0));
    const bool linked = state.range(1) != 0;
    std::string xml =
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"320\" "
        "height=\"240\"/></options><morphs><morph/>";
    for (int i = 1; i < morphs; ++i) xml += linked ? "<morph type=\"morphlink\"/>" : "<morph/>";
    xml += "</morphs></ilos_tavrolin_layout>";
    InitEngine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(OpenLayoutFromText(xml.c_str()));
        CloseLayout();
    }
    ShutdownEngine();
}
BENCHMARK(BM_OpenLongLayout)
    ->ArgsProduct({{20000, 50000, 100000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
