#include "render/writers/compressed_avi_writer.h"

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"

namespace {

// An embed text longer than this is not a host's answer but a fault.
constexpr int MaxEmbedTextSize = 1 << 20;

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
    // place only once the whole render has succeeded.
    if (const int created = m_outputFile.Create(OutputPath()); created != Ok) return created;
    int canRepeat = 0;
    const int result = open(movieKind, m_outputFile.PathForLibrary().c_str(), codecSettings.c_str(),
                            frameCount, width, height, static_cast<unsigned char>(alpha ? 1 : 0),
                            loop, fps, &canRepeat, &movieWriter);
    hostCanRepeat = canRepeat != 0;
    return result;
}

int CompressedAviWriter::WriteFrame(const uint32_t* pixels, int index, int repeat, bool /*hold*/) {
    const WriteMovieFrameFn write = Callbacks().WriteMovieFrame;
    if (write == nullptr || movieWriter == nullptr) return InvalidParam;
    return write(movieWriter, reinterpret_cast<const unsigned int*>(pixels), index, repeat);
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
    return m_outputFile.Complete() ? Ok : FileWriteFailed;
}

void CompressedAviWriter::Abort() {
    const AbortMovieWriterFn abort = Callbacks().AbortMovieWriter;
    if (abort != nullptr && movieWriter != nullptr) abort(movieWriter);
    DiscardOutputs();
}

void CompressedAviWriter::WriteHtmlBody(std::ostream& stream) {
    const BuildMovieEmbedHtmlFn build = Callbacks().BuildMovieEmbedHtml;
    if (build == nullptr) return;
    const std::string fileName = baseName + extension;
    const int size = build(movieWriter, folder.c_str(), fileName.c_str(), nullptr);
    if (size <= 1 || size > MaxEmbedTextSize) return;
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    build(movieWriter, folder.c_str(), fileName.c_str(), buffer.data());
    buffer.back() = '\0';  // never trust the host to terminate within the size it announced
    stream << buffer.data();
}
