#include "render/writers/compressed_avi_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"

namespace {

// An embed text longer than this is not a host's answer but a fault.
constexpr int MaxEmbedTextSize = 1 << 20;

// Repeats handed to the host in one call start at about SlicePixels pixels and grow up to
// MaxSlice while a call takes less than QuickSlice, so that a cancel is seen well within a
// second.
constexpr int64_t SlicePixels = 1 << 20;
constexpr std::chrono::milliseconds QuickSlice{50};
constexpr int MaxSlice = 1 << 16;

}  // namespace

CompressedAviWriter::CompressedAviWriter(int kind) : movieKind(kind) {}

CompressedAviWriter::~CompressedAviWriter() {
    if (movieWriter != nullptr && Callbacks().DeleteMovieWriter != nullptr)
        Callbacks().DeleteMovieWriter(movieWriter);
}

int CompressedAviWriter::Open() {
    const OpenMovieWriterFn open = Callbacks().OpenMovieWriter;
    if (open == nullptr) return InvalidParam;
    const Layout* layout = CurrentLayout();
    const int loop = layout != nullptr ? layout->settings.loop : 0;
    const float fps = layout != nullptr ? layout->settings.fps : 15.0f;
    // The host writes the movie into a new file beside the output, which takes the output's
    // place only once the whole render has succeeded. It is handed the file, never a name to
    // open: another program could put a link under that name meanwhile.
    if (const int created = m_outputFile.Create(OutputPath()); created != Ok) return created;
    int canRepeat = 0;
    const int result =
        open(movieKind, m_outputFile.DescriptorForLibrary(), m_outputFile.TargetPath().c_str(),
             codecSettings.c_str(), frameCount, width, height,
             static_cast<unsigned char>(alpha ? 1 : 0), loop, fps, &canRepeat, &movieWriter);
    hostCanRepeat = canRepeat != 0;
    return result;
}

int CompressedAviWriter::WriteFrame(const uint32_t* pixels, int index, int repeat, bool /*hold*/) {
    const WriteMovieFrameFn write = Callbacks().WriteMovieFrame;
    if (write == nullptr || movieWriter == nullptr) return InvalidParam;
    if (repeat < 1) return InvalidParam;
    // The host encodes every repeat, so a long hold goes out in slices between which the
    // user can cancel; a slice grows while the host answers quickly.
    int slice = static_cast<int>(std::clamp<int64_t>(
        SlicePixels / std::max<int64_t>(int64_t{width} * height, 1), 1, MaxSlice));
    for (int64_t done = 0; done < repeat;) {
        const int count = static_cast<int>(std::min<int64_t>(slice, repeat - done));
        const auto start = std::chrono::steady_clock::now();
        if (const int result = write(movieWriter, reinterpret_cast<const unsigned int*>(pixels),
                                     static_cast<int>(index + done), count);
            result != Ok)
            return result;
        done += count;
        if (done < repeat && !KeepGoing(index + done)) return Cancelled;
        if (std::chrono::steady_clock::now() - start < QuickSlice && slice < MaxSlice) slice *= 2;
    }
    return Ok;
}

int CompressedAviWriter::RepeatFrames(int index, int count) {
    const RepeatMovieFramesFn repeat = Callbacks().RepeatMovieFrames;
    if (repeat == nullptr || movieWriter == nullptr) return InvalidParam;
    return repeat(movieWriter, index, count);
}

int CompressedAviWriter::Finish() {
    const FinishMovieWriterFn finish = Callbacks().FinishMovieWriter;
    if (finish == nullptr || movieWriter == nullptr) return InvalidParam;
    if (const int result = finish(movieWriter); result != Ok) return result;
    if (m_outputFile.Complete()) return Ok;
    return m_outputFile.WasCancelled() ? Cancelled : FileWriteFailed;
}

void CompressedAviWriter::Abort() {
    const AbortMovieWriterFn abort = Callbacks().AbortMovieWriter;
    if (abort != nullptr && movieWriter != nullptr) abort(movieWriter);
    DiscardOutputs();
}

void CompressedAviWriter::WriteHtmlBody(std::ostream& stream) {
    const BuildMovieEmbedHtmlFn build = Callbacks().BuildMovieEmbedHtml;
    if (build == nullptr) return;
    // The page is written beside the movie, so the movie's folder relative to it is empty.
    const std::string fileName = baseName + extension;
    const int size = build(movieWriter, "", fileName.c_str(), nullptr);
    if (size <= 1 || size > MaxEmbedTextSize) return;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    build(movieWriter, "", fileName.c_str(), buffer.data());
    buffer.back() = '\0';  // never trust the host to terminate within the size it announced
    stream << buffer.data();
}
