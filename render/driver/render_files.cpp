#include "render/driver/render_files.h"

#include <linux/limits.h>

#include <climits>
#include <memory>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "render/driver/render_driver.h"
#include "render/writers/output_writer.h"

namespace {

// The output indices at which a whole render hands the writer its frames, as its passes do.
std::vector<int> FrameStarts(const Layout& layout, OutputWriter& writer) {
    const RenderPasses passes =
        PlanRenderPasses(layout.settings.direction, writer.CanRepeatFrames());
    std::vector<int> starts;
    int64_t next = 0;
    const auto note = [&](const FrameJob& job) {
        starts.push_back(static_cast<int>(next));
        next += GetFrameRepeat(*layout.morphs[job.morph], job.k).count;
        return int{Ok};
    };
    if (passes.forward) VisitPassFrames(layout, false, note);
    if (passes.backward) VisitPassFrames(layout, true, note);
    return starts;
}

}  // namespace

std::vector<std::string> PlanRenderFiles(int type, const std::string& path, bool wholeLayout) {
    const Layout* layout = CurrentLayout();
    // The system takes no name this long, so the render writes nothing; a layout may still name
    // one of megabytes, and a copy of it for each still would only fill memory.
    if (layout == nullptr || path.size() >= PATH_MAX) return {};
    if (!wholeLayout) {
        const std::unique_ptr<OutputWriter> writer = CreateOutputWriter(type, path, "", 1);
        return writer ? writer->FilesForFrames({0}) : std::vector<std::string>{};
    }
    // What RenderLayoutToFile refuses writes nothing.
    if (layout->MorphCount() == 0 || OutputFrameCount(*layout) > INT_MAX) return {};
    const std::unique_ptr<OutputWriter> writer =
        CreateOutputWriter(type, path, "", GetTotalFrameCount());
    if (!writer) return {};
    // A movie of a billion frames is one file: its frames are not walked.
    std::vector<std::string> files = writer->FilesForFrames(
        writer->WritesFilePerFrame() ? FrameStarts(*layout, *writer) : std::vector<int>{});
    if (layout->settings.makehtml != 0) files.push_back(writer->HtmlPath());
    return files;
}
