/*
 * Shared base of the output writers: it splits the output path, turns raw 0xAARRGGBB frames into
 * one reused bitmap that subclasses receive through WriteBitmap, and puts the finished output and
 * page in place of older files. Init has to run first, since WriteFrame, FrameInFlightBytes and
 * the path getters read what it sets. PutOutputsInPlace takes the page and then the output through
 * PlaceNextOutput, which asks the file hook, counts the file in m_outputsTaken and commits it,
 * over the agreed target when there is an agreement. Files placed in folders that need reading
 * back are listed in m_readBack and checked only after all are placed. MayWrite and PlaceOutput
 * add to m_kept, which GetOutputFiles and IsKept consult.
 */
#include "render/writers/output_writer.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/model/layout.h"
#include "engine/placing/placed_read_back.h"
#include "render/encoding/large_bitmap.h"
#include "render/encoding/large_buffer.h"
#include "render/encoding/pixel_shuffle.h"

// A bitmap as the library allocates it (same pitch, masks and resolution) over pixels of our
// own; null when memory runs out.
std::unique_ptr<FIBITMAP, OutputWriter::FrameBitmapDeleter> OutputWriter::NewFrameBitmap(
    int width, int height, unsigned bits) {
    // Row bytes rounded up to a multiple of 4: width 5 at 24 bits gives 15 bytes, (15 + 3) / 4 * 4
    // = 16.
    const size_t pitch = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
    // Value-initialised so pixels stays null unless a block is set; the deleter frees whatever it
    // holds after unloading the bitmap.
    FrameBitmapDeleter owner{};
    FIBITMAP* bitmap = NewBitmapOnLargeBlock(width, height, unsigned(pitch), bits, FI_RGBA_RED_MASK,
                                             FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, owner.pixels);
    // WriteFrame turns this null into NoMemory.
    if (bitmap == nullptr) return nullptr;
    // Rows are filled frame by frame, but the bytes padding them to whole words are written
    // out as they are (movie rows): cleared once, as the library clears its own.
    const size_t used = static_cast<size_t>(width) * bits / 8;
    // At 32 bits the used bytes always equal the pitch, so only 24-bit rows can have padding:
    // width 5 uses 15 of 16 bytes, and one byte per row is cleared.
    if (used < pitch)
        for (int row = 0; row < height; ++row)
            std::memset(FreeImage_GetScanLine(bitmap, row) + used, 0, pitch - used);
    // The deleter carries the pixel block, so the bitmap and its pixels are released together.
    return {bitmap, owner};
}

int OutputWriter::WriteFrame(const uint32_t* pixels, int index, int repeat, bool hold) {
    // Refused before anything is allocated, so a bad call leaves the kept bitmap as it was.
    if (pixels == nullptr || width <= 0 || height <= 0) return InvalidParam;
    const unsigned bits = alpha ? 32 : 24;
    // The bitmap is kept from frame to frame and rebuilt only when there is none yet or its depth
    // no longer matches alpha.
    if (!m_frameBitmap || FreeImage_GetBPP(m_frameBitmap.get()) != bits) {
        m_frameBitmap = NewFrameBitmap(width, height, bits);
        // m_frameBitmap stays null here, so the next frame tries to allocate again.
        if (!m_frameBitmap) return NoMemory;
    }
    FIBITMAP* bitmap = m_frameBitmap.get();
    // 32-bit rows have no padding, so the whole frame is one copy of width * height * 4 bytes in
    // the same row order.
    if (alpha) {
        std::memcpy(FreeImage_GetBits(bitmap), pixels, static_cast<size_t>(width) * height * 4);
    } else {
        // Row by row, because the 24-bit pitch may carry padding the 4-byte source rows do not;
        // DropAlphaShuffle packs each pixel to 3 bytes.
        for (int row = 0; row < height; ++row) {
            const uint8_t* source =
                reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(row) * width);
            ShufflePixels(source, FreeImage_GetScanLine(bitmap, row), static_cast<size_t>(width),
                          DropAlphaShuffle);
        }
    }
    // The base WriteBitmap answers InvalidParam; writers that encode bitmaps override it.
    return WriteBitmap(bitmap, index, repeat, hold);
}

void OutputWriter::FrameBitmapDeleter::operator()(FIBITMAP* bitmap) const {
    // The bitmap is unloaded before the block it borrows is freed.
    FreeImage_Unload(bitmap);
    FreeLarge(pixels);
}

int64_t OutputWriter::FrameInFlightBytes() const {
    // The same pitch rounding as NewFrameBitmap, doubled: 5 x 3 without alpha gives 2 * 16 * 3 =
    // 96 bytes.
    const int64_t pitch = (int64_t{width} * (alpha ? 32 : 24) / 8 + 3) / 4 * 4;
    return 2 * pitch * height;
}

OutputWriter::FramePipeline OutputWriter::PipelineFor(int threads) const {
    // Frames queued beyond the threads spare each thread waiting for its next frame.
    constexpr int QueuedBeyondThreads = 2;
    // Example: 4 threads with framesInFlight 0 give 4 threads and 6 frames; framesInFlight 3 then
    // cuts both to 3. A request for 0 threads still gets 1 thread and 3 frames.
    FramePipeline pipeline{std::max(threads, 1), std::max(threads, 1) + QueuedBeyondThreads};
    if (framesInFlight > 0) {
        pipeline.frames = std::min(pipeline.frames, framesInFlight);
        pipeline.threads = std::min(pipeline.threads, pipeline.frames);
    }
    return pipeline;
}

int OutputWriter::WriteBitmap(FIBITMAP* /*bitmap*/, int /*index*/, int /*repeat*/, bool /*hold*/) {
    // Base refusal; writers that take bitmaps override it.
    return InvalidParam;
}

int OutputWriter::RepeatFrames(int /*index*/, int /*count*/) {
    // Base refusal; writers whose CanRepeatFrames is true override it.
    return InvalidParam;
}

void OutputWriter::GetOutputFiles(std::vector<std::string>& list, bool htmlWritten) {
    list.clear();
    // One entry at most: the page once it was written, else the output, and none when that path
    // was kept.
    std::string file = htmlWritten ? HtmlPath() : OutputPath();
    if (!IsKept(file)) list.push_back(std::move(file));
}

std::vector<std::string> OutputWriter::FilesForFrames(
    const std::vector<int>& /*frameStarts*/) const {
    // A single-file writer names its one output whatever the frame starts.
    return {OutputPath()};
}

int OutputWriter::PutOutputsInPlace() {
    // The page first: should the output then fail to take its place, only the page (which
    // names that output) has changed, never the output the user cares about.
    const int64_t total = m_outputsTaken + PendingOutputs();
    for (ReplacementFile* file : {&m_pageFile, &m_outputFile}) {
        // Files that are not pending are skipped and add nothing to m_outputsTaken.
        if (!file->IsPending()) continue;
        // The first cancel or failure ends the loop: a later file stays out of place and nothing
        // is read back.
        if (const int placed = PlaceNextOutput(*file, total); placed != Ok) return placed;
    }
    // Only reached once every pending file has been placed or kept.
    return ReadBackPlacedFiles();
}

int64_t OutputWriter::PendingOutputs() const {
    // Each bool counts as 0 or 1, so the result is 0, 1 or 2.
    return int64_t{m_pageFile.IsPending()} + int64_t{m_outputFile.IsPending()};
}

void OutputWriter::SetBytesHook(FileHook hook) {
    m_bytesHook = std::move(hook);
    // Both files get a progress callback that captures this and reads m_bytesHook at each call.
    m_outputFile.SetWorkProgress(WorkProgress());
    m_pageFile.SetWorkProgress(WorkProgress());
}

int OutputWriter::PlaceNextOutput(ReplacementFile& file, int64_t total) {
    // The hook sees the files done before this one; a false leaves this file and the rest
    // unplaced.
    if (!KeepFileStep(FileStep::Placing, m_outputsTaken, total)) return Cancelled;
    // Counted before placing, so a failed or cancelled file still counts as taken.
    ++m_outputsTaken;
    const bool placed = PlaceOutput(file);
    // A cancel while it was read back as it took its name leaves it placed.
    if (file.WasCancelled()) return Cancelled;
    // A kept file counts as Ok, since PlaceOutput is false only for a failed placement.
    return placed ? Ok : FileWriteFailed;
}

int OutputWriter::ReadBackPlacedFiles() const {
    int64_t checked = 0;
    const FileWorkProgress progress = WorkProgress();
    for (const size_t at : m_readBack) {
        // checked++ passes the count before this file: with two files the hook sees (0, 2) then
        // (1, 2).
        if (!KeepFileStep(FileStep::Checking, checked++, std::ssize(m_readBack))) return Cancelled;
        const PlacedFile& placed = m_placed[at];
        const int error =
            ReadBackPlacedFile(placed.path, placed.digest, placed.identity.size, progress);
        // ECANCELED means the bytes hook stopped the read-back.
        if (error == ECANCELED) return Cancelled;
        if (error != 0) {
            // Only the first failing file is recorded; the ones after it are not read.
            RecordPlacedFileFailure(
                placed.path,
                FailedReadBackError(placed.path, error, placed.folderDevice, placed.folderInode));
            return FileWriteFailed;
        }
    }
    return Ok;
}

AgreedTarget OutputWriter::AgreedTargetOf(const std::string& path) const {
    const auto found = m_agreed->find(path);
    // A path the agreement does not list yields a default AgreedTarget; m_agreed must be set.
    return found != m_agreed->end() ? found->second : AgreedTarget();
}

int OutputWriter::MayWrite(const std::string& path, bool* write) {
    *write = true;
    // Without an agreement every path is written.
    if (!m_agreed) return Ok;
    int error = 0;
    switch (CheckAgreedTarget(path, AgreedTargetOf(path), &error)) {
        case AgreedTargetState::Agreed:
        case AgreedTargetState::Free:
            return Ok;
        case AgreedTargetState::Other:
            *write = false;
            m_kept.push_back(path);
            return Ok;
        case AgreedTargetState::Elsewhere:
            *write = false;
            // Reported with FolderSwappedError rather than a system error.
            return FileFailed(FileOpenFailed, path, FolderSwappedError);
        case AgreedTargetState::Unknown:
            // Falls through to the failure below with the error CheckAgreedTarget filled in.
            break;
    }
    *write = false;
    return FileFailed(FileOpenFailed, path, error);
}

bool OutputWriter::PlaceOutput(ReplacementFile& file) {
    const std::string path = file.RequestedPath();
    const bool readBack = file.InServedFolder();
    // Without an agreement the plain Commit maps only to Placed or Failed, so Kept comes only from
    // CommitOver.
    const ReplacementFile::Placement placed =
        m_agreed ? file.CommitOver(AgreedTargetOf(path))
                 : (file.Commit() ? ReplacementFile::Placement::Placed
                                  : ReplacementFile::Placement::Failed);
    if (placed == ReplacementFile::Placement::Kept) m_kept.push_back(path);
    if (placed == ReplacementFile::Placement::Placed && file.PlacedIdentity()) {
        // m_placed.size() before the push is the index the new entry will take.
        if (readBack) m_readBack.push_back(m_placed.size());
        m_placed.push_back({path, *file.PlacedIdentity(), file.PlacedDigest(), file.FolderDevice(),
                            file.FolderInode()});
    }
    return placed != ReplacementFile::Placement::Failed;
}

bool OutputWriter::IsKept(const std::string& path) const {
    // Linear search; the list holds only files kept this render.
    return std::find(m_kept.begin(), m_kept.end(), path) != m_kept.end();
}

void OutputWriter::DiscardOutputs() {
    m_outputFile.Discard();
    m_pageFile.Discard();
}

void OutputWriter::Init(const std::string& path, const std::string& codec, int frames) {
    baseName = path;
    codecSettings = codec;
    frameCount = frames;
    // Only '/' separates folders here: a backslash or a colon is part of the name, and the
    // page must link (and title) the whole name.
    const size_t split = path.rfind('/');
    if (split != std::string::npos) {
        folder = path.substr(0, split + 1);
        baseName = path.substr(split + 1);
    }
    const size_t dot = baseName.rfind('.');
    // The dot is looked for only after the folder is split off, so a dot in a folder is never
    // taken: "/a.b/c" has no extension.
    if (dot != std::string::npos) {
        extension = baseName.substr(dot);
        baseName.erase(dot);
    }
    // The page never takes the output's name: "page.html" gives "page.html.html"; the compare is
    // case-sensitive, so ".HTML" still gives ".html".
    htmlExtension = extension == ".html" ? ".html.html" : ".html";
    // Without a layout, width, height and alpha keep their earlier values (0, 0 and false on a new
    // writer).
    if (const Layout* layout = CurrentLayout()) {
        width = layout->settings.width;
        height = layout->settings.height;
        alpha = layout->settings.morph_alpha != 0;
    }
}
