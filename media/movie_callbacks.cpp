/*
 * Adapts CMovieReader and CMovieWriter to the engine's callback slots. Each Open callback
 * allocates an object and returns it as an opaque handle. Later callbacks cast the handle back,
 * and the Close or Delete callback takes ownership again and frees it. A file counts as a movie by
 * its first sixteen bytes, then by its extension against kMovieFileFilter, then by HasVideoStream.
 * Codec settings arrive as bar-separated text and are split before the writer opens. Most
 * callbacks catch exceptions and answer a failure value instead.
 */
#include "media/movie_callbacks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/core/engine_result.h"
#include "engine/core/file_handle.h"
#include "engine/core/open_by_name.h"
#include "media/movie_reader.h"
#include "media/movie_writer.h"

namespace {

// The ASF header object GUID {75B22630-668E-11CF-A6D9-00AA0062CE6C} as stored.
constexpr std::array<unsigned char, 16> kAsfHeaderGuid = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Reads exactly 16 bytes and accepts three layouts: "RIFF" with the form type "AVI " at offset 8,
// a fixed four-byte start, or all 16 bytes equal to kAsfHeaderGuid. A file shorter than 16 bytes
// never matches here, not even a four-byte "RIFF".
bool hasMovieSignature(const char* path) {
    // Only a plain file is read: opening a FIFO would wait for a writer.
    std::error_code error;
    // The error_code overload answers false for a missing path instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    FilePtr file = OpenStreamToRead(path);
    if (!file) return false;
    std::array<unsigned char, 16> head{};
    if (std::fread(head.data(), 1, head.size(), file.get()) != head.size()) return false;
    // Bytes 4 to 7 hold the chunk size and are skipped. "RIFF....WAVE" fails this test and then
    // fails the GUID comparison too.
    if (std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "AVI ", 4) == 0)
        return true;
    if (head[0] == 0x00 && head[1] == 0x00 && head[2] == 0x01 && head[3] == 0xBA) return true;
    return head == kAsfHeaderGuid;
}

// Builds "*.ext" with the extension lowercased, so "plain.MPG" gives "*.mpg", and looks for it
// among the semicolon-separated patterns of kMovieFileFilter.
bool hasMovieExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // A dot followed later by '/' belongs to a folder, as in "dir.avi/file", so such a path has no
    // extension.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return false;
    std::string pattern = "*.";
    for (char c : path.substr(dot + 1))
        pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The filter's pattern lists are every other piece between bars.
    const std::string_view filter(kMovieFileFilter);
    // start is the bar before a pattern list, and the list runs to the next bar. In
    // "A|*.avi|B|...", start is the bar after "A", patterns is "*.avi", and the next start is the
    // bar after "B". The closing "||" puts the last bar at the final index, so start + 1 reaches
    // the size and the loop ends.
    std::size_t start = filter.find('|');
    while (start != std::string_view::npos && start + 1 < filter.size()) {
        const std::size_t end = filter.find('|', start + 1);
        std::string_view patterns = filter.substr(start + 1, end - start - 1);
        while (!patterns.empty()) {
            const std::size_t semicolon = patterns.find(';');
            // substr with npos takes the rest, so the last pattern of a list is compared whole.
            if (patterns.substr(0, semicolon) == pattern) return true;
            if (semicolon == std::string_view::npos) break;
            patterns.remove_prefix(semicolon + 1);
        }
        if (end == std::string_view::npos) break;
        start = filter.find('|', end + 1);
    }
    return false;
}

// from_chars parses a leading number and stops at the first non-digit. "12x" gives 12 and "-3"
// gives -3, while "abc", an empty piece or a value beyond int range gives 0.
int parseNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : 0;
}

// Valid only for handles released by OpenMovieCallback; writerOf likewise only for those from
// OpenMovieWriterCallback.
CMovieReader* reader(MovieHandle movie) {
    return static_cast<CMovieReader*>(movie);
}
CMovieWriter* writerOf(MovieWriterHandle writer) {
    return static_cast<CMovieWriter*>(writer);
}

}  // namespace

// Description and pattern-list pairs, ended by an empty pair. hasMovieExtension reads the pattern
// halves, so an extension added here is also recognised by IsMovieFileCallback.
const char kMovieFileFilter[] =
    "Audio Video Interleave|*.avi|MPEG Movies|*.mpg;*.mpeg;*.mpe;*.mpv;*.m1v;*.vob;*.ts|"
    "MPEG-4 and QuickTime Movies|*.mp4;*.m4v;*.mov;*.qt;*.3gp|Matroska and WebM Movies|"
    "*.mkv;*.webm|Windows Media Videos|*.wmv;*.asf||";

// Reads at most four pieces: the name, then values[0..2]. "|5" gives an empty name and values {5,
// 0, 0}. "none" breaks after the name and leaves the zeros. "dvvideo|2001|2007|2012|extra|9" stops
// after its fourth piece.
CodecSettings ParseCodecSettings(const char* text) {
    CodecSettings settings;
    // A null text reads as empty, giving an empty name and zero values.
    std::string_view rest = text ? text : "";
    for (int piece = 0; piece < 4; ++piece) {
        const std::size_t bar = rest.find('|');
        const std::string_view field = rest.substr(0, bar);
        if (piece == 0)
            settings.name = field;
        else
            settings.values[piece - 1] = parseNumber(field);
        if (bar == std::string_view::npos) break;
        rest = rest.substr(bar + 1);
    }
    return settings;
}

// No exception may cross into the engine: each callback answers its failure value instead.

int IsMovieFileCallback(const char* path) {
    if (!path) return 0;
    try {
        // The cheap checks run first. A missing file with a listed extension still answers 1,
        // because hasMovieExtension looks only at the name.
        return hasMovieSignature(path) || hasMovieExtension(path) || HasVideoStream(path) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// On success ownership passes to the caller. On failure the reader is closed, and the unique_ptr
// then destroys it.
MovieHandle OpenMovieCallback(const char* path) {
    try {
        auto movie = std::make_unique<CMovieReader>();
        if (movie->Open(path) != MovieOpenOk) {
            movie->Close();
            return nullptr;
        }
        return movie.release();
    } catch (...) {
        return nullptr;
    }
}

// Takes ownership back, so the reader is deleted when owned leaves scope, after Close.
void CloseMovieCallback(MovieHandle movie) {
    if (!movie) return;
    std::unique_ptr<CMovieReader> owned(reader(movie));
    owned->Close();
}

// Any out pointer may be null and is then skipped.
void QueryMovieInfoCallback(MovieHandle movie, int* width, int* height, double* seconds) {
    if (!movie) return;
    if (width) *width = reader(movie)->GetWidth();
    if (height) *height = reader(movie)->GetHeight();
    if (seconds) *seconds = reader(movie)->GetDuration();
}

// The callback returns nothing, so a read that throws is silently ignored.
void ReadMovieFrameCallback(MovieHandle movie, double seconds, unsigned int* pixels) {
    if (!movie) return;
    try {
        reader(movie)->ReadFrame(seconds, pixels);
    } catch (...) {
    }
}

// kind is unused. On success writer gets the new CMovieWriter and canRepeat gets 0, matching
// RepeatMovieFramesCallback's refusal. On failure neither out pointer is written and Open's code
// is returned; an exception answers NoMemory.
int OpenMovieWriterCallback(int /*kind*/, int fd, const char* name, const char* codecSettings,
                            int frameCount, int width, int height, unsigned char useAlpha, int loop,
                            float fps, int* canRepeat, MovieWriterHandle* writer) {
    if (!writer) return InvalidParam;
    try {
        const CodecSettings settings = ParseCodecSettings(codecSettings);
        auto movie = std::make_unique<CMovieWriter>();
        const int result = movie->Open(fd, name, settings.name.c_str(), settings.values, frameCount,
                                       width, height, useAlpha != 0, loop, fps);
        if (result != Ok) {
            // Close runs on the half-opened writer before the unique_ptr destroys it.
            movie->Close();
            return result;
        }
        if (canRepeat) *canRepeat = 0;
        *writer = movie.release();
        return Ok;
    } catch (...) {
        return NoMemory;
    }
}

int FinishMovieWriterCallback(MovieWriterHandle writer) {
    if (!writer) return InvalidParam;
    try {
        return writerOf(writer)->Finish();
    } catch (...) {
        return NoMemory;
    }
}

void AbortMovieWriterCallback(MovieWriterHandle writer) {
    if (!writer) return;
    try {
        writerOf(writer)->Abort();
    } catch (...) {
    }
}

// Here the writer is deleted. Finish and Abort leave the object alive, so Delete must still follow
// them.
void DeleteMovieWriterCallback(MovieWriterHandle writer) {
    if (!writer) return;
    std::unique_ptr<CMovieWriter> owned(writerOf(writer));
    owned->Close();
}

int WriteMovieFrameCallback(MovieWriterHandle writer, const unsigned int* pixels, int frameIndex,
                            int count) {
    if (!writer) return InvalidParam;
    try {
        return writerOf(writer)->WriteFrame(pixels, frameIndex, count);
    } catch (...) {
        return NoMemory;
    }
}

// Refuses every request whatever its arguments.
int RepeatMovieFramesCallback(MovieWriterHandle /*writer*/, int /*first*/, int /*count*/) {
    return InvalidParam;
}

// Answers 0 for a null handle or an exception, and otherwise whatever BuildEmbedHtml returns.
int BuildMovieEmbedHtmlCallback(MovieWriterHandle writer, const char* folder, const char* fileName,
                                char* buffer) {
    if (!writer) return 0;
    try {
        return writerOf(writer)->BuildEmbedHtml(folder, fileName, buffer);
    } catch (...) {
        return 0;
    }
}

// Sets exactly these twelve slots and touches no other.
void InstallMovieCallbacks() {
    SetIsMovieFileCallback(IsMovieFileCallback);
    SetOpenMovieCallback(OpenMovieCallback);
    SetCloseMovieCallback(CloseMovieCallback);
    SetQueryMovieInfoCallback(QueryMovieInfoCallback);
    SetReadMovieFrameCallback(ReadMovieFrameCallback);
    SetOpenMovieWriterCallback(OpenMovieWriterCallback);
    SetFinishMovieWriterCallback(FinishMovieWriterCallback);
    SetAbortMovieWriterCallback(AbortMovieWriterCallback);
    SetDeleteMovieWriterCallback(DeleteMovieWriterCallback);
    SetWriteMovieFrameCallback(WriteMovieFrameCallback);
    SetRepeatMovieFramesCallback(RepeatMovieFramesCallback);
    SetBuildMovieEmbedHtmlCallback(BuildMovieEmbedHtmlCallback);
}
