#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/placing/replacement_file.h"
#include "render/writers/render_file_states.h"

struct FIBITMAP;

// The files the user agreed a render may replace, by the paths the writer names them with,
// each as it was when they were asked.
using AgreedTargets = std::unordered_map<std::string, AgreedTarget>;

// The interface every output format is written through. The render driver creates a writer
// with CreateOutputWriter, opens it, hands it the frames in output order (each frame once,
// with a repeat count), lets it repeat frames it has written where it can, finishes it, has
// it contribute to the HTML page, and asks it for the files it produced.
class OutputWriter {
public:
    virtual ~OutputWriter() = default;

    virtual int Open() = 0;
    virtual int Finish() = 0;
    virtual void Abort() = 0;
    // pixels: width x height 0xAARRGGBB, rows bottom-up, valid only during the call.
    virtual int WriteFrame(const uint32_t* pixels, int index, int repeat, bool hold);
    // bitmap: 24 bits per pixel, or 32 when alpha is set; owned by the caller.
    virtual int WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold);
    virtual bool CanRepeatFrames() { return false; }
    virtual int RepeatFrames(int index, int count);
    virtual void WriteHtmlStyle(std::ostream& /*stream*/) {}
    virtual void WriteHtmlScript(std::ostream& /*stream*/) {}
    virtual void WriteHtmlBody(std::ostream& stream) = 0;
    virtual void GetOutputFiles(std::vector<std::string>& list, bool htmlWritten);
    // The files a render writes, the page aside, when its frames start at these output
    // indices: known before anything is written, so that the user can be asked about older
    // files of those names. The one output file, or a still for each frame.
    virtual std::vector<std::string> FilesForFrames(const std::vector<int>& frameStarts) const;
    // Whether FilesForFrames names a file for each frame and so needs the frames' starts.
    virtual bool WritesFilePerFrame() const { return false; }

    // Splits the output path once and copies size and alpha from the open layout's settings.
    void Init(const std::string& path, const std::string& codecSettings, int frameCount);
    // Writes the page beside folder + baseName + htmlExtension; 0, or 101 when the page
    // cannot be created, 104 when it cannot be written.
    int WriteHtmlPage();
    // Puts the finished output and the page in place of any older files of their names, once
    // the whole render has succeeded: 0, or 104; -2 when the file hook stops it, which leaves the
    // files in place by then. Until then (and after a failure or cancel) the older files stay
    // exactly as they were.
    virtual int PutOutputsInPlace();

    // What the user agreed this render may replace; a file not among them only where nothing
    // is. Without (null), the render replaces whatever is there.
    void SetAgreedTargets(std::shared_ptr<const AgreedTargets> agreed) {
        m_agreed = std::move(agreed);
    }
    // The files put in place, each as the render left it; and the files left as they were,
    // because they were no longer what the user agreed to replace (another program put a file
    // under a planned name while the render ran).
    const std::vector<PlacedFile>& PlacedFiles() const { return m_placed; }
    const std::vector<std::string>& KeptFiles() const { return m_kept; }

    // Long work inside one operation (a long hold, repeats, the GIF palette) asks the hook
    // whether to go on, with the output index it has reached; false means the user cancelled
    // and the operation answers -2. The render driver sets it; without one nothing stops.
    using ProgressHook = std::function<bool(int64_t outputIndex)>;
    void SetProgressHook(ProgressHook hook) { m_progressHook = std::move(hook); }
    bool KeepGoing(int64_t outputIndex) const {
        return !m_progressHook || m_progressHook(outputIndex);
    }

    // Putting the files in place, and reading them back once all are, ask the hook before each
    // file, with the step, the files that step has done and its files in all; false means the
    // user cancelled: that file and those after it are not put in place (or not read back), and
    // the step answers -2. The render driver sets it; without one nothing stops.
    enum class FileStep { Placing, Checking, Copying };
    using FileHook = std::function<bool(FileStep step, int64_t done, int64_t total)>;
    void SetFileHook(FileHook hook) { m_fileHook = std::move(hook); }
    // Long work on one whole file asks the hook after each chunk (file_work_progress.h), with the
    // bytes done and in all: copying a movie from its staging file into its new file (Copying, as
    // the writer finishes), and reading a file back before it takes its name or once all have
    // (Checking); false means the user cancelled, and the step answers -2, the file being worked
    // on left out of place. The render driver sets it; without one nothing stops.
    void SetBytesHook(FileHook hook);

    // What one frame in flight takes: the copy a helper thread works on and as much again for
    // the encoder's own memory (a PNG still's filtered rows, a GIF page's palette indices and
    // its compressed data).
    int64_t FrameInFlightBytes() const;

    std::string OutputPath() const { return folder + baseName + extension; }
    std::string HtmlPath() const { return folder + baseName + htmlExtension; }

    std::string folder;
    std::string baseName;
    std::string extension;
    std::string htmlExtension;
    std::string codecSettings;
    int frameCount = 0;
    int width = 0;
    int height = 0;
    bool alpha = false;
    // Frames the writer may hold at once beyond the one it is given, queued for or being
    // encoded by its helper threads; the render driver sets it from its memory budget. 0 leaves
    // the writer a few per core.
    int framesInFlight = 0;

protected:
    // Helper threads of a writer that wants `threads`, and the frames they may hold: two beyond
    // the threads keep each of them busy, within framesInFlight.
    struct FramePipeline {
        int threads;
        int frames;
    };
    FramePipeline PipelineFor(int threads) const;

    // The new output file (for writers that make one file) and the new page; each is
    // written beside its target and put in place by PutOutputsInPlace.
    ReplacementFile m_outputFile;
    ReplacementFile m_pageFile;
    // Drops both new files; every writer's Abort ends with it.
    void DiscardOutputs();

    // Whether the file at `path` is written (`write`): not when the agreement no longer covers
    // what is there already, which is then kept (and noted) without a word of it written. Ok;
    // 101 with the name and the system's reason recorded when the name cannot be read (a share
    // that dropped), which no render takes for a file kept.
    int MayWrite(const std::string& path, bool* write);
    // Puts a new file in place of its target where the agreement allows, else keeps the target
    // (noted); false when putting it in place failed.
    bool PlaceOutput(ReplacementFile& file);
    // PlaceOutput for the next of the `total` files PutOutputsInPlace puts in place, once the file
    // hook lets it: Ok; -2 after a cancel (also one heard while the file was read back before it
    // took its name), the file left out of place; 104 when placing failed.
    int PlaceNextOutput(ReplacementFile& file, int64_t total);
    // The progress of long work on a file, told to the bytes hook (a writer's own files take it).
    FileWorkProgress WorkProgress() const {
        return [this](FileWork work, int64_t done, int64_t total) {
            return KeepWorkingOnFile(work, done, total);
        };
    }
    // The page and the output file, those of them that wait to be put in place.
    int64_t PendingOutputs() const;
    // Whether the path was kept.
    bool IsKept(const std::string& path) const;
    // Reads back every file put in place on a file system that a program in user space serves
    // (ReadBackPlacedFile): Ok; 104 naming the first that holds other bytes
    // (BytesChangedInPlaceError) or cannot be read, and the system's reason
    // (PlacedFolderSwappedError where its folder was moved away or replaced), recorded as met
    // after it took its name; or -2 when the file
    // hook stops it. Such a driver may write a folder's names over a file it put in place earlier
    // (fusefat, renaming from or to a long name in a folder that grows), so this is done once
    // every file of the render has its name.
    int ReadBackPlacedFiles() const;

private:
    // What the agreement says of a path (it is set).
    AgreedTarget AgreedTargetOf(const std::string& path) const;

    struct FrameBitmapDeleter {
        void* pixels;  // our own block, which the bitmap only borrows (null without one)
        void operator()(FIBITMAP* bitmap) const;
    };
    // The bitmap WriteFrame fills, kept from frame to frame: allocating and faulting in a
    // fresh full-size picture for every frame cost more than the copy itself. Its pixels are
    // a large block of our own, which is not cleared first (the library's own bitmap is) and
    // which the first frame faults in by huge pages.
    static std::unique_ptr<FIBITMAP, FrameBitmapDeleter> NewFrameBitmap(int width, int height,
                                                                        unsigned bits);
    std::unique_ptr<FIBITMAP, FrameBitmapDeleter> m_frameBitmap;
    bool KeepFileStep(FileStep step, int64_t done, int64_t total) const {
        return !m_fileHook || m_fileHook(step, done, total);
    }
    bool KeepWorkingOnFile(FileWork work, int64_t done, int64_t total) const {
        const FileStep step = work == FileWork::Copying ? FileStep::Copying : FileStep::Checking;
        return !m_bytesHook || m_bytesHook(step, done, total);
    }

    ProgressHook m_progressHook;
    FileHook m_fileHook;
    FileHook m_bytesHook;
    int64_t m_outputsTaken = 0;  // files PlaceNextOutput has put in place or kept
    std::shared_ptr<const AgreedTargets> m_agreed;
    std::vector<PlacedFile> m_placed;
    // Those of them (their places in m_placed) that are read back once all are in place.
    std::vector<size_t> m_readBack;
    std::vector<std::string> m_kept;
};

// The writer of an output type, initialised with Init; null for prompt (0), QuickTime (2)
// and any value outside 0..11.
std::unique_ptr<OutputWriter> CreateOutputWriter(int type, const std::string& path,
                                                 const std::string& codecSettings, int frameCount);
