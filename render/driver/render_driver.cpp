#include "render/driver/render_driver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/memory_headroom.h"
#include "engine/core/render_slot.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "engine/model/output_file_list.h"
#include "engine/placing/replacement_file.h"
#include "engine/text/display_texts.h"
#include "engine/text/language_table.h"
#include "render/driver/helper_thread.h"
#include "render/driver/render_agreement.h"
#include "render/frame/morph_frame.h"
#include "render/writers/output_writer.h"

namespace {

constexpr FrameRenderFn DefaultFrameRenderer = RenderMorphFrame;

FrameRenderFn g_frameRenderer = DefaultFrameRenderer;
std::atomic<bool> g_renderAhead{true};
std::atomic<int64_t> g_framesInFlightBudget{DefaultFramesInFlightBudget};
std::atomic<std::chrono::milliseconds::rep> g_reportInterval{DefaultProgressReportInterval.count()};

int64_t WholeSecondsNow() {
    // Monotonic, so that a clock change during a long render never shows a negative time.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::chrono::milliseconds ReportInterval() {
    return std::chrono::milliseconds(g_reportInterval.load());
}

void ReportFinalProgress() {
    if (const ReportProgressFn report = Callbacks().ReportProgress) report(-1, "");
}

// The progress text of a step after the frames: the number of the file at work over the files
// in all.
std::string FileStepText(OutputWriter::FileStep step, int64_t number, int64_t total) {
    const char* key =
        step == OutputWriter::FileStep::Placing ? "_RENDERING_PLACING" : "_RENDERING_CHECKING";
    return GetLanguageText(key) + std::to_string(number) + "/" + std::to_string(total);
}

// The progress text of long work on one file: the step and the mebibytes done over the file's.
std::string FileBytesText(OutputWriter::FileStep step, int64_t done, int64_t total) {
    const char* key =
        step == OutputWriter::FileStep::Copying ? "_RENDERING_COPYING" : "_RENDERING_CHECKING";
    constexpr int64_t Mebibyte = 1 << 20;
    const auto roundedUp = [](int64_t bytes) { return (bytes + Mebibyte - 1) / Mebibyte; };
    // Done only once all are: the last part of a mebibyte shows the file's own count.
    const int64_t shown = done < total ? done / Mebibyte : roundedUp(total);
    return GetLanguageText(key) + std::to_string(shown) + "/" + std::to_string(roundedUp(total)) +
           " MiB";
}

// Where the span of the last morph starts on the timeline.
int64_t LastSpanStart(const Layout& layout) {
    int64_t start = 0;
    for (int m = 0; m + 1 < layout.MorphCount(); ++m) start += MorphFrameSpan(*layout.morphs[m]);
    return start;
}

// The state of one RenderLayoutToFile call between its frames.
class LayoutRender {
public:
    LayoutRender(const Layout& layout, OutputWriter& writer, int total)
        : m_layout(layout), m_writer(writer), m_total(total) {}

    int Run() {
        const OutputSettings& settings = m_layout.settings;
        const int direction = settings.direction;
        for (const auto& morph : m_layout.morphs)
            m_denominator += GetTransitionFrames(*morph).count;
        m_width = settings.width;
        m_height = settings.height;
        PlanFramesInFlight();
        m_start = WholeSecondsNow();
        m_lastReport = std::chrono::steady_clock::now();
        m_writer.SetProgressHook(
            [this](int64_t outputIndex) { return WriterKeepsGoing(outputIndex); });
        m_writer.SetFileHook([this](OutputWriter::FileStep step, int64_t done, int64_t total) {
            return FilesKeepGoing(step, done, total);
        });
        m_writer.SetBytesHook([this](OutputWriter::FileStep step, int64_t done, int64_t total) {
            return BytesKeepGoing(step, done, total);
        });

        // A page name that no page can take (a FIFO, a device, a folder) is refused before
        // anything is rendered, not after, and named with the system's reason.
        if (settings.makehtml != 0) {
            const std::string page = m_writer.HtmlPath();
            if (OutputTarget found; CheckOutputTarget(page, &found) != Ok) {
                RecordOutputRefusal(page, found);
                return FileOpenFailed;
            }
        }
        if (const int result = m_writer.Open(); result != Ok) return result;
        const RenderPasses passes = PlanRenderPasses(direction, m_writer.CanRepeatFrames());
        if (passes.forward && passes.backward) m_denominator *= 2;

        const auto feed = [this](const FrameJob& job) { return Feed(job); };
        if (passes.forward) {
            if (const int result = VisitPassFrames(m_layout, false, feed); result != Ok)
                return result;
        }
        if (passes.backward) {
            if (const int result = VisitPassFrames(m_layout, true, feed); result != Ok)
                return result;
        }
        if (const int result = FlushPending(); result != Ok) return result;
        if (passes.repeat) {
            if (const int result = RepeatPass(); result != Ok) return result;
        }

        if (const int result = m_writer.Finish(); result != Ok) return result;
        const bool page = settings.makehtml != 0;
        if (page) {
            if (const int result = m_writer.WriteHtmlPage(); result != Ok) return result;
        }
        if (const int result = ReportAllWritten(); result != Ok) return result;
        if (const int result = m_writer.PutOutputsInPlace(); result != Ok) return result;
        m_writer.GetOutputFiles(OutputFileList(), page);
        return Ok;
    }

    // The files put in place that were not read back, as the user cancelled while they were.
    std::vector<std::string> UncheckedFiles() const {
        std::vector<std::string> files;
        if (!m_cancelled || m_checking < 0) return files;
        const std::vector<PlacedFile>& placed = m_writer.PlacedFiles();
        for (size_t at = static_cast<size_t>(m_checking); at < placed.size(); ++at)
            files.push_back(placed[at].path);
        return files;
    }

private:
    // The output index at which the forward pass writes transition frame k of a morph whose
    // span starts at global frame spanStart.
    static int64_t OutputStart(int64_t spanStart, const TransitionFrames& frames, int k) {
        return k == 0 ? spanStart : spanStart + frames.startHold + k;
    }

    // Replays the forward output backwards from the frames already written.
    int RepeatPass() {
        return VisitPassFrames(m_layout, true, [this](const FrameJob& job) -> int {
            const Morph& morph = *m_layout.morphs[job.morph];
            const int64_t first = OutputStart(job.spanStart, GetTransitionFrames(morph), job.k);
            const FrameRepeat repeat = GetFrameRepeat(morph, job.k);
            if (!WriterKeepsGoing(m_nextOutput)) return Cancelled;
            if (const int result =
                    m_writer.RepeatFrames(static_cast<int>(first), static_cast<int>(repeat.count));
                result != Ok)
                return result;
            m_nextOutput += repeat.count;
            return Ok;
        });
    }

    // The frame rendered ahead and the writer's frames in flight share the budget, as far as
    // the memory left beside the program's reserve allows; the frame being drawn and the one
    // the writer converts are needed whatever the budget.
    void PlanFramesInFlight() {
        const int64_t frameBytes = int64_t{m_width} * m_height * sizeof(uint32_t);
        const int64_t writerFrame = std::max<int64_t>(m_writer.FrameInFlightBytes(), 1);
        const int64_t spare = MemoryHeadroom() - UsableMemoryReserve - 2 * frameBytes;
        const int64_t budget = std::clamp<int64_t>(spare, 0, g_framesInFlightBudget);
        m_ahead = g_renderAhead && budget >= frameBytes + writerFrame;
        const int64_t left = budget - (m_ahead ? frameBytes : 0);
        m_writer.framesInFlight =
            static_cast<int>(std::clamp<int64_t>(left / writerFrame, 1, INT_MAX));
    }

    // The 1-based timeline frame shown for an output index: the way back of direction both
    // and direction backward count down.
    int64_t TimelineFrameNumber(int64_t outputIndex) const {
        switch (m_layout.settings.direction) {
            case ToInt(PlayDirection::PlayBackward):
                return m_total - outputIndex;
            case ToInt(PlayDirection::PlayBoth):
                return outputIndex < m_total ? outputIndex + 1 : 2 * int64_t{m_total} - outputIndex;
            default:
                return outputIndex + 1;
        }
    }

    // The writer's question during long work inside one operation: reports progress at most
    // every report interval, and once the user has cancelled answers false for good.
    bool WriterKeepsGoing(int64_t outputIndex) {
        return ReportWhenDue([&] { return TextAtOutput(outputIndex); }, ProgressValue());
    }

    // The writer's question before each file takes its name, or is read back once all have: the
    // step's progress at most every report interval, and before a file takes its name a question
    // with no text, which a host that is asking the user whether to cancel holds until the
    // answer, so that a file replaces an older one only while the render is to go on.
    bool FilesKeepGoing(OutputWriter::FileStep step, int64_t done, int64_t total) {
        const bool placing = step == OutputWriter::FileStep::Placing;
        if (!placing) m_checking = done;
        const int value = static_cast<int>(done * ProgressRange / std::max<int64_t>(total, 1));
        if (!ReportWhenDue([&] { return FileStepText(step, done + 1, total); }, value))
            return false;
        if (!placing) return true;
        if (const ReportProgressFn report = Callbacks().ReportProgress) {
            if (report(ProgressRange, nullptr) == 0) m_cancelled = true;
        }
        return !m_cancelled;
    }

    // The writer's question after each chunk of long work on one file (copying a movie into its
    // new file, reading a file back): the bytes done over the file's, at most every report
    // interval, so that the bar moves within a movie of a gigabyte on a slow stick.
    bool BytesKeepGoing(OutputWriter::FileStep step, int64_t done, int64_t total) {
        // A file of one chunk is done at once: the steps between files tell it, as for stills.
        if (total <= WorkChunkBytes) return !m_cancelled;
        const int value = static_cast<int>(done * ProgressRange / std::max<int64_t>(total, 1));
        return ReportWhenDue([&] { return FileBytesText(step, done, total); }, value);
    }

    // Reports value and text() when the report interval has passed since the last report;
    // false once the user has cancelled.
    template <class Text>
    bool ReportWhenDue(const Text& text, int value) {
        if (m_cancelled) return false;
        const ReportProgressFn report = Callbacks().ReportProgress;
        if (report == nullptr) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastReport < ReportInterval()) return true;
        m_lastReport = now;
        if (report(value, text().c_str()) == 0) m_cancelled = true;
        return !m_cancelled;
    }

    // The last report of the frames, once the outputs are complete beside their targets: a
    // cancel until its answer still leaves every older file as it was, and a host that is still
    // asking the user whether to cancel holds the render here until the answer.
    int ReportAllWritten() {
        if (m_cancelled) return Cancelled;
        const ReportProgressFn report = Callbacks().ReportProgress;
        if (report == nullptr) return Ok;
        m_lastReport = std::chrono::steady_clock::now();
        return report(ProgressValue(), TextAtOutput(m_nextOutput - 1).c_str()) == 0 ? Cancelled
                                                                                    : Ok;
    }

    // The progress text while the writer works at an output index.
    std::string TextAtOutput(int64_t outputIndex) const {
        return RenderProgressText(std::clamp<int64_t>(TimelineFrameNumber(outputIndex), 1, m_total),
                                  m_total, m_done, m_denominator, WholeSecondsNow() - m_start);
    }

    // A timeline of morphs without transition frames has nothing to count: it is all written.
    int ProgressValue() const {
        return m_denominator > 0 ? static_cast<int>(m_done * ProgressRange / m_denominator)
                                 : ProgressRange;
    }

    // Renders the job's frame while the frame before it is written: the writer never waits
    // for a render, nor the renderer for the writer. Callbacks, progress and results come in
    // the order of rendering and writing each frame in turn; only a cancel or a failure in
    // the middle finds the next frame rendered already (and unused).
    int Feed(const FrameJob& job) {
        if (!m_ahead || !m_havePending) {
            if (const int reported = ReportFrame(job); reported != Ok) return reported;
            if (const int rendered = RenderFrame(job); rendered != Ok) return rendered;
            if (!m_ahead) return WriteFrame(job, m_rendered);
            m_pending = job;
            m_havePending = true;
            return Ok;
        }
        HoldPendingPixels();
        m_renderer.Start([this, job] { return RenderFrame(job); });
        int result = WriteFrame(m_pending, m_heldPixels);
        if (result == Ok) result = ReportFrame(job);
        const int rendered = m_renderer.Wait();
        if (result != Ok) return result;
        if (rendered != Ok) return rendered;
        m_pending = job;
        return Ok;
    }

    // Writes the last frame rendered, if it is waiting; nothing renders meanwhile.
    int FlushPending() {
        if (!m_havePending) return Ok;
        m_havePending = false;
        return WriteFrame(m_pending, m_rendered);
    }

    // Progress before a frame is rendered; Cancelled once the user has cancelled.
    int ReportFrame(const FrameJob& job) {
        if (m_cancelled) return Cancelled;
        if (const ReportProgressFn report = Callbacks().ReportProgress) {
            const TransitionFrames frames = GetTransitionFrames(*m_layout.morphs[job.morph]);
            m_lastReport = std::chrono::steady_clock::now();
            const std::string text =
                RenderProgressText(OutputStart(job.spanStart, frames, job.k) + 1, m_total, m_done,
                                   m_denominator, WholeSecondsNow() - m_start);
            if (report(ProgressValue(), text.c_str()) == 0) return Cancelled;
        }
        return Ok;
    }

    // On the helper thread while the writer works: touches nothing but the renderer, slot 1
    // and m_rendered.
    int RenderFrame(const FrameJob& job) {
        const TransitionFrames frames = GetTransitionFrames(*m_layout.morphs[job.morph]);
        int width = m_width;
        int height = m_height;
        uint32_t* pixels = nullptr;
        m_rendered = nullptr;
        const int rendered =
            g_frameRenderer(1, job.morph, frames.startHold + job.k, -1, &width, &height, 0, 0,
                            width, height, 1, 1, 0, 0, 0, 0, &pixels);
        if (rendered != Ok) return rendered;
        // The writers read a whole frame of the layout's size from these pixels.
        if (pixels == nullptr || width != m_width || height != m_height) return NoMemory;
        m_rendered = pixels;
        return Ok;
    }

    // Takes the pending frame's pixels out of slot 1, so the next frame can be rendered there:
    // the slot's buffer and the held one change places, and no pixel is copied.
    void HoldPendingPixels() {
        RenderSlot& slot = GetRenderSlot(1);
        const size_t frameBytes = static_cast<size_t>(m_width) * m_height * sizeof(uint32_t);
        const uint32_t* base = slot.pixels;
        if (base != nullptr && m_rendered >= base &&
            static_cast<size_t>(m_rendered - base) * sizeof(uint32_t) + frameBytes <=
                slot.capacityBytes) {
            const ptrdiff_t offset = m_rendered - base;
            std::swap(slot.pixels, m_held.pixels);
            std::swap(slot.capacityBytes, m_held.capacityBytes);
            m_heldPixels = m_held.pixels + offset;
        } else {
            // Pixels from elsewhere (a stand-in renderer) are copied.
            m_copy.assign(m_rendered, m_rendered + frameBytes / sizeof(uint32_t));
            m_heldPixels = m_copy.data();
        }
    }

    int WriteFrame(const FrameJob& job, const uint32_t* pixels) {
        const FrameRepeat repeat = GetFrameRepeat(*m_layout.morphs[job.morph], job.k);
        if (const int result = m_writer.WriteFrame(pixels, static_cast<int>(m_nextOutput),
                                                   static_cast<int>(repeat.count), repeat.hold);
            result != Ok)
            return result;
        m_nextOutput += repeat.count;
        ++m_done;
        return Ok;
    }

    // A buffer taken from slot 1 and given back to it; freed as the slot frees its own.
    struct HeldBuffer {
        uint32_t* pixels = nullptr;
        size_t capacityBytes = 0;
        HeldBuffer() = default;
        HeldBuffer(const HeldBuffer&) = delete;
        HeldBuffer& operator=(const HeldBuffer&) = delete;
        ~HeldBuffer() { std::free(pixels); }
    };

    const Layout& m_layout;
    OutputWriter& m_writer;
    const int m_total;
    int64_t m_denominator = 0;
    int64_t m_done = 0;
    int64_t m_nextOutput = 0;
    int64_t m_start = 0;
    int m_width = 0;
    int m_height = 0;
    std::chrono::steady_clock::time_point m_lastReport;
    bool m_cancelled = false;
    int64_t m_checking = -1;  // the placed file being read back, once that has begun
    bool m_ahead = false;     // the next frame renders while the writer writes this one
    FrameJob m_pending{};
    bool m_havePending = false;
    const uint32_t* m_rendered = nullptr;  // the frame the helper rendered last
    const uint32_t* m_heldPixels = nullptr;
    HeldBuffer m_held;
    std::vector<uint32_t> m_copy;
    // Last, so that it is destroyed first: a render still running ends before what it uses.
    HelperThread m_renderer;
};

}  // namespace

int64_t OutputFrameCount(const Layout& layout) {
    int64_t total = 0;
    for (const auto& morph : layout.morphs) total += MorphFrameSpan(*morph);
    return layout.settings.direction == ToInt(PlayDirection::PlayBoth) ? 2 * total : total;
}

RenderPasses PlanRenderPasses(int direction, bool writerRepeats) {
    const bool both = direction == ToInt(PlayDirection::PlayBoth);
    RenderPasses passes;
    passes.forward = direction == ToInt(PlayDirection::PlayForward) || both;
    passes.repeat = both && writerRepeats;
    passes.backward = direction == ToInt(PlayDirection::PlayBackward) || (both && !writerRepeats);
    return passes;
}

int VisitPassFrames(const Layout& layout, bool backward,
                    const std::function<int(const FrameJob&)>& visit) {
    if (!backward) {
        int64_t spanStart = 0;
        for (int m = 0; m < layout.MorphCount(); ++m) {
            const Morph& morph = *layout.morphs[m];
            const TransitionFrames frames = GetTransitionFrames(morph);
            for (int k = 0; k < frames.count; ++k) {
                if (const int result = visit({m, k, spanStart}); result != Ok) return result;
            }
            spanStart += MorphFrameSpan(morph);
        }
        return Ok;
    }
    int64_t spanStart = LastSpanStart(layout);
    for (int m = layout.MorphCount() - 1; m >= 0; --m) {
        const TransitionFrames frames = GetTransitionFrames(*layout.morphs[m]);
        for (int k = frames.count - 1; k >= 0; --k) {
            if (const int result = visit({m, k, spanStart}); result != Ok) return result;
        }
        if (m > 0) spanStart -= MorphFrameSpan(*layout.morphs[m - 1]);
    }
    return Ok;
}

FrameRenderFn SetFrameRenderer(FrameRenderFn renderer) {
    const FrameRenderFn previous = g_frameRenderer;
    g_frameRenderer = renderer != nullptr ? renderer : DefaultFrameRenderer;
    return previous;
}

FrameRenderFn CurrentFrameRenderer() {
    return g_frameRenderer;
}

void SetRenderAhead(bool ahead) {
    g_renderAhead = ahead;
}

void SetFramesInFlightBudget(int64_t bytes) {
    g_framesInFlightBudget = bytes > 0 ? bytes : DefaultFramesInFlightBudget;
}

void SetProgressReportInterval(std::chrono::milliseconds interval) {
    g_reportInterval = std::max(interval, std::chrono::milliseconds{0}).count();
}

TransitionFrames GetTransitionFrames(const Morph& morph) {
    if (morph.Type == MorphTypeComposite) return {1, 0};
    const int count = std::max(morph.Options.Frames, 0);
    if (morph.Type == MorphTypeLinked) return {count, 0};
    return {count, morph.Options.HoldFrames[0]};
}

FrameRepeat GetFrameRepeat(const Morph& morph, int k) {
    const int n = GetTransitionFrames(morph).count;
    const MorphOptions& options = morph.Options;
    if (k == 0 && morph.Type != MorphTypeLinked) {
        if (morph.Type == MorphTypeComposite) return {1, true};
        int64_t count = int64_t{options.HoldFrames[0]} + 1;
        if (n == 1) count += options.HoldFrames[1];
        return {count, true};
    }
    if (k == n - 1) return {int64_t{options.HoldFrames[1]} + 1, true};
    return {1, false};
}

int FindLayoutFrame(int globalFrame, int* morph, int* localFrame) {
    if (CurrentLayout() == nullptr) return NoLayout;
    if (globalFrame < 0) return BadIndex;
    return GlobalFrameToMorphFrame(globalFrame, morph, localFrame);
}

std::string RenderProgressText(int64_t frameNumber, int total, int64_t done, int64_t denominator,
                               int64_t elapsedSeconds) {
    const int64_t remaining = done == 0 ? 0 : (denominator - done) * elapsedSeconds / done;
    const auto seconds = [](int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
    };
    return GetLanguageText("_RENDERING_FRAME") + std::to_string(frameNumber) + "/" +
           std::to_string(total) + GetLanguageText("_RENDERING_ELAPSED") +
           FormatElapsedTime(seconds(elapsedSeconds)) + GetLanguageText("_RENDERING_REMAINING") +
           FormatElapsedTime(seconds(remaining));
}

int RenderLayoutFrame(int globalFrame, int* width, int* height, int regionX, int regionY,
                      int regionWidth, int regionHeight, int useOptions, int speed, int drawDots,
                      int drawLines, int drawTriangles, uint32_t** pixels) {
    int morph = 0;
    int localFrame = 0;
    if (const int found = FindLayoutFrame(globalFrame, &morph, &localFrame); found != Ok)
        return found;
    return g_frameRenderer(0, morph, localFrame, -1, width, height, regionX, regionY, regionWidth,
                           regionHeight, useOptions, speed, 0, drawDots, drawLines, drawTriangles,
                           pixels);
}

int RenderLayoutToFile(int type, const char* path, const char* codec) {
    std::shared_ptr<const AgreedTargets> agreed = StartRenderToFiles();
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (layout->MorphCount() == 0) {
        ReportFinalProgress();
        return BadIndex;
    }
    // Output indices and repeat counts cross the writer interface as ints.
    if (OutputFrameCount(*layout) > INT_MAX) {
        ReportFinalProgress();
        return InvalidParam;
    }
    if (path != nullptr && NamesFolder(path)) {
        ReportFinalProgress();
        return FileFailed(FileOpenFailed, path, EISDIR);
    }

    int result = Ok;
    try {
        const int total = GetTotalFrameCount();
        std::unique_ptr<OutputWriter> writer = CreateOutputWriter(
            type, path != nullptr ? path : "", codec != nullptr ? codec : "", total);
        if (!writer) {
            result = InvalidParam;
        } else {
            writer->SetAgreedTargets(std::move(agreed));
            LayoutRender render(*layout, *writer, total);
            result = CatchEngineFailure([&] { return render.Run(); });
            if (result != Ok) {
                writer->Abort();
                OutputFileList().clear();
            }
            // A cancel while the files take their names, or while they are read back, leaves
            // those already in place there: what the render did is told as for a success.
            if (result == Ok || result == Cancelled) {
                PlacedRenderFiles() = writer->PlacedFiles();
                KeptRenderFiles() = writer->KeptFiles();
                UncheckedRenderFiles() = render.UncheckedFiles();
            }
        }
    } catch (const std::bad_alloc&) {
        result = NoMemory;
    }
    FreeScratchBuffer(1);
    ReportFinalProgress();
    return result;
}
