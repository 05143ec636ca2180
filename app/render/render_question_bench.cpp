// What the window does before a 1,000- and a 20,000-still render starts, while the user waits:
// the list of the files the render will write and the search among them for older files the user
// is asked about. Into an empty folder (0), and again over the stills the same layout rendered
// before (1); under a base name of 20 bytes and of 200 (longer than a temporary name keeps
// whole); on a local disk (0), and through a FUSE view of it as on a share (1), where every look
// at a file is a round trip to its server.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/render/render_output.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/core/render_slot.h"
#include "engine/model/layout.h"
#include "engine/model/output_settings.h"
#include "render/driver/render_driver.h"
#include "tests/support/fuse_view.h"
#include "ui/bridge/engine_facade.h"

namespace {

int FlatFrame(int slot, int, int, int, int* width, int* height, int, int, int, int, int, int, int,
              int, int, int, uint32_t** pixels) {
    const uint64_t count = static_cast<uint64_t>(*width) * *height;
    if (EnsureScratchBuffer(slot, count * 4) != 0) return 1;
    *pixels = GetRenderSlot(slot).pixels;
    return 0;
}

struct SequenceSource : RenderTargetSource {
    std::string file;
    int outputType() override { return ToInt(OutputType::OutputBmp); }
    std::string outputTypeFilter(int) override { return "BMP|*.bmp|"; }
    std::vector<int> outputTypes(int t) override { return {t}; }
    std::string outputFile() override { return file; }
    std::string outputCodec() override { return ""; }
};

void BM_AskBeforeStillSequence(benchmark::State& state) {
    const int stills = static_cast<int>(state.range(0));
    InitEngine();
    const std::unique_ptr<EngineApi> real = MakeRealEngineApi();
    ScopedEngineApi scoped(*real);
    auto layout = std::make_unique<Layout>();
    layout->settings.width = 8;
    layout->settings.height = 8;
    auto morph = std::make_unique<Morph>(layout.get());
    morph->Options.Frames = stills;
    layout->morphs.push_back(std::move(morph));
    Engine().CurrentLayout = std::move(layout);
    const FrameRenderFn previous = SetFrameRenderer(FlatFrame);
    char pattern[] = "/tmp/tavrolin_question_bench_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::unique_ptr<FuseView> share;
    if (state.range(3) != 0) {
        share = std::make_unique<FuseView>(folder);
        if (!share->mounted()) state.SkipWithError(share->reason().c_str());
    }
    SequenceSource source;
    source.file = (share ? share->path() : folder) + "/" +
                  std::string(static_cast<size_t>(state.range(2)), 's') + ".bmp";
    RenderTarget target;
    target.type = source.outputType();
    target.file = QByteArray::fromStdString(source.file);
    target.fileFromLayout = true;
    if (state.range(1) != 0) {
        // This layout's own render, which the question then leaves out.
        RenderOutputPieces pieces;
        pieces.source = &source;
        pieces.render = [](const RenderTarget& t) {
            return TheEngine().RenderLayoutToFile(t.type, t.file.constData(), "");
        };
        if (RenderOutput(nullptr, pieces) != 1) state.SkipWithError("render failed");
    }
    for (auto _ : state) {
        const std::vector<PlannedFile> planned = PlannedRenderFiles(target, true);
        if (!ConfirmReplaceFiles(nullptr, target, planned)) state.SkipWithError("asked");
    }
    ForgetRenderedFiles();
    share.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    SetFrameRenderer(previous);
    ShutdownEngine();
}

}  // namespace

BENCHMARK(BM_AskBeforeStillSequence)
    ->ArgNames({"stills", "rendered_before", "name_bytes", "share"})
    ->ArgsProduct({{1000, 20000}, {0, 1}, {20, 200}, {0}})
    ->Args({1000, 1, 20, 1})
    ->Args({20000, 1, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
