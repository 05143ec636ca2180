#include "render/driver/render_files.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/fd_handle.h"
#include "engine/core/file_failure.h"
#include "engine/core/open_by_name.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "engine/placing/folder_walk.h"
#include "engine/placing/replacement_file.h"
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

// A folder of planned files, listed once: what is under a name there, judged as the render will
// judge it (CheckOutputTarget): the way to the folder once, then each name the listing holds
// through the folder's descriptor. Letters are compared without their case, so that a folder
// that ignores it (a FAT memory stick) hides nothing. A folder that cannot be listed, or that is
// not the one judged by the time it is opened, is asked name by name.
class PlannedFolder {
public:
    PlannedFile Plan(std::string_view folder, std::string path) {
        if (!m_open || folder != m_path) Open(folder);
        if (m_refused) return RefusedPlan(std::move(path));
        const char* name = path.c_str() + folder.size();
        if (!m_listed) return PlanFile(path);
        OutputTarget checked;
        // A name the listing lacks is free in the folder judged, as it was walked.
        if (!m_names.contains(Folded(name))) {
            checked = m_folder;
            checked.file = FileInWalkedFolder(path, name, m_folder);
            checked.existing.reset();
            return PlannedFrom(std::move(path), checked);
        }
        if (CheckOutputName(path, m_fd.get(), name, m_folder, &checked) != Ok)
            return RefusedPlan(std::move(path), checked);
        return PlannedFrom(std::move(path), checked);
    }

private:
    static std::string Folded(std::string_view name) {
        std::string folded(name);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    void Open(std::string_view folder) {
        m_open = true;
        m_path = folder;
        m_names.clear();
        m_listed = false;
        m_refused = CheckOutputFolder(m_path, &m_folder) != Ok;
        if (m_refused) {
            // Named once for all of the folder's files.
            RecordOutputRefusal(m_path, m_folder);
            return;
        }
        m_fd = FdHandle(
            OpenToRead(m_path.empty() ? "." : m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat opened {};
        if (!m_fd || ::fstat(m_fd.get(), &opened) != 0 || opened.st_dev != m_folder.folderDevice ||
            opened.st_ino != m_folder.folderInode)
            return;
        m_listed =
            WalkFolder(m_fd.get(), [this](const char* name) { m_names.insert(Folded(name)); });
    }

    bool m_open = false;
    bool m_listed = false;
    bool m_refused = false;
    std::string m_path;
    OutputTarget m_folder;  // the way to the folder, judged
    FdHandle m_fd;
    std::unordered_set<std::string> m_names;
};

// The paths of the files a render writes, in the order written.
std::vector<std::string> RenderFilePaths(int type, const std::string& path, bool wholeLayout) {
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

}  // namespace

std::vector<PlannedFile> PlanRenderFiles(int type, const std::string& path, bool wholeLayout) {
    if (NamesFolder(path)) {
        RecordFileFailure(path, EISDIR);
        return {RefusedPlan(path)};
    }
    std::vector<std::string> paths = RenderFilePaths(type, path, wholeLayout);
    std::vector<PlannedFile> plan;
    plan.reserve(paths.size());
    // A long sequence into a new folder looks at none of its names one by one.
    PlannedFolder folder;
    for (std::string& file : paths) {
        const size_t slash = file.rfind('/');
        const std::string folderPath = file.substr(0, slash == std::string::npos ? 0 : slash + 1);
        plan.push_back(folder.Plan(folderPath, std::move(file)));
    }
    return plan;
}
