#include "engine/pictures/picture_loader.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/file_handle.h"
#include "engine/core/freeimage_stdio.h"
#include "engine/core/memory_headroom.h"
#include "engine/core/regular_file.h"
#include "engine/core/text_out.h"
#include "engine/model/layout.h"
#include "engine/pictures/decoded_pictures.h"
#include "engine/pictures/jpeg_decoder.h"
#include "engine/pictures/picture_depth.h"
#include "engine/pictures/picture_file_check.h"
#include "engine/pictures/picture_header.h"
#include "engine/text/language_table.h"

namespace {

struct MovieFileType {
    std::string description;
    std::string patterns;
};

struct LoaderState {
    std::vector<MovieFileType> movieTypes;
    bool reloadingAll = false;
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

// The format the file name's extension suggests, judged on the extension alone.
FREE_IMAGE_FORMAT FormatFromExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return FIF_UNKNOWN;
    const std::string extension = path.substr(dot + 1);
    if (extension.empty() || extension.size() > 16 ||
        extension.find_first_of("/\\") != std::string::npos)
        return FIF_UNKNOWN;
    return FreeImage_GetFIFFromFilename(("x." + extension).c_str());
}

void SetKeyedMessage(const char** message, const char* key) {
    if (message == nullptr) return;
    SetLastEngineMessage(GetLanguageText(key));
    *message = LastEngineMessage();
}

// A movie frame is kept at four bytes a pixel.
constexpr int64_t BytesKeptPerPixel = 4;
// What any still picture's decode is allowed at least, whatever its header says: the 32-bit
// picture and three bytes beside it for the buffers readers keep that no header shows (a
// progressive JPEG's coefficients, a TIFF reader's whole-picture raster).
constexpr int64_t LeastDecodingBytesPerPixel = 7;
// JPEG 2000 headers are read for their size alone; their decoder keeps each of up to four
// samples as a 32-bit number beside a picture of up to 16 bits a sample.
constexpr int64_t Jpeg2000DecodingBytesPerPixel = 4 * 4 + 8;

// Refused before a pixel is decoded: the picture would take the memory the program keeps to
// stay usable.
int RefuseForMemory(const char** message) {
    SetKeyedMessage(message, "_PICTURE_NO_MEMORY");
    return NoMemory;
}

void SetPlainMessage(const char** message, const char* text) {
    if (message == nullptr) return;
    SetLastEngineMessage(text);
    *message = LastEngineMessage();
}

int LoadMovie(const char* path, const char** message, FIBITMAP** bitmap, int* width, int* height,
              float time, MovieHandle* movie, double* duration) {
    const EngineCallbacks& host = Callbacks();
    if (host.IsMovieFile == nullptr || host.IsMovieFile(path) == 0) return NoPicture;
    if (host.OpenMovie == nullptr || host.QueryMovieInfo == nullptr ||
        host.ReadMovieFrame == nullptr) {
        SetPlainMessage(message, "<callback>");
        return InvalidPicture;
    }
    *movie = host.OpenMovie(path);
    if (*movie == nullptr) {
        SetKeyedMessage(message, "_PICTURE_INVALID_MOVIE");
        return InvalidPicture;
    }
    int w = 0;
    int h = 0;
    double seconds = 0.0;
    host.QueryMovieInfo(*movie, &w, &h, &seconds);
    auto closeMovie = [&] {
        if (host.CloseMovie != nullptr) host.CloseMovie(*movie);
        *movie = nullptr;
    };
    // The host's answer is outside input: a frame size it cannot have is a movie we cannot use.
    if (w < 1 || h < 1) {
        closeMovie();
        SetKeyedMessage(message, "_PICTURE_INVALID_MOVIE");
        return InvalidPicture;
    }
    if (!FitsBitmapCap(w, h)) {
        closeMovie();
        SetKeyedMessage(message, "_PICTURE_TOO_LARGE");
        return InvalidPicture;
    }
    const MemoryClaim claim(int64_t{w} * h * BytesKeptPerPixel);
    if (!claim.Granted()) {
        closeMovie();
        return RefuseForMemory(message);
    }
    BitmapHandle frame = AllocateBitmap32(w, h);
    if (!frame) {
        closeMovie();
        SetKeyedMessage(message, "ERR_NOMEM");
        return NoMemory;
    }
    host.ReadMovieFrame(*movie, static_cast<double>(time),
                        reinterpret_cast<unsigned int*>(FreeImage_GetBits(frame.get())));
    *width = w;
    *height = h;
    *duration = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    *bitmap = frame.release();
    return Ok;
}

// Readers that ask for just the bytes their header promises and fill what they cannot read
// themselves: a read that finds the file's end means the file was cut short. The Targa reader
// may read once past the end of a whole run-length file, and the PCX reader reads ahead a
// buffer at a time. Other readers either read ahead or refuse a file cut short; -1 for those.
int ShortReadsOfAWholeFile(FREE_IMAGE_FORMAT format) {
    switch (format) {
        case FIF_BMP:
        case FIF_ICO:
        case FIF_KOALA:
        case FIF_IFF:
        case FIF_RAS:
        case FIF_WBMP:
        case FIF_DDS:
        case FIF_SGI:
        case FIF_PBM:
        case FIF_PBMRAW:
        case FIF_PGM:
        case FIF_PGMRAW:
        case FIF_PPM:
        case FIF_PPMRAW:
            return 0;
        case FIF_TARGA:
        case FIF_PCX:
            return 1;
        default:
            return -1;
    }
}

// A file whose reader would not stop at the file's end, or would crash there, is refused
// before the reader sees it.
bool RefusedBeforeReading(FREE_IMAGE_FORMAT format, std::FILE* file, const char** message) {
    const PictureFileCheck check = CheckPictureFile(format, file);
    if (check == PictureFileCheck::Sound) return false;
    if (check == PictureFileCheck::CutShort) {
        SetKeyedMessage(message, "_PICTURE_CUT_SHORT");
    } else {
        const std::string sentence = GetLanguageText("_PICTURE_INVALID_MSG1") +
                                     FreeImage_GetFormatFromFIF(format) +
                                     GetLanguageText("_PICTURE_INVALID_MSG2");
        SetPlainMessage(message, sentence.c_str());
    }
    return true;
}

// JPEGs of the colour spaces the JPEG decoder takes are decoded straight to 32 bits; the rest
// go through the image library. outOfMemory tells a decode that ran out of memory.
BitmapHandle LoadStill(FREE_IMAGE_FORMAT format, FreeImageIO& io, FILE* file, int flags,
                       bool& outOfMemory) {
    outOfMemory = false;
    if (format == FIF_JPEG) {
        BitmapHandle decoded;
        const JpegDecode result = DecodeJpegTo32Bits(file, decoded);
        outOfMemory = result == JpegDecode::OutOfMemory;
        if (result != JpegDecode::Declined) return decoded;
    }
    return BitmapHandle(FreeImage_LoadFromHandle(format, &io, file, flags));
}

// A still picture file on its way to 32 bits.
struct StillFile {
    FilePtr file;
    FreeImageIO io = StdioFreeImageIO();
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    int flags = 0;
};

// A read that failed for the system's own reason (an I/O error) rather than at the file's end.
int ReadFailure(const char* path, std::FILE* file) {
    const int error = TakeReadError();
    if (!std::ferror(file)) return Ok;
    return FileFailed(FileReadFailed, path, error);
}

// True when reading finds the file's end at once. A file's size is not asked: the system's
// files (/proc) tell 0 for what they hold.
bool HoldsNoBytes(std::FILE* file) {
    const bool empty = std::fgetc(file) == EOF && std::feof(file);
    std::rewind(file);
    return empty;
}

// Opens the file and learns its format from its content, else from its name; FIF_UNKNOWN for a
// file the image library does not read. A file of no bytes, which may hold a picture once a
// copy or a download has ended, fails as a read does, so that its place is kept.
int OpenStill(const char* path, StillFile& still) {
    int error = 0;
    still.file = OpenRegularFileForReading(path, &error);
    if (!still.file) return FileFailed(FileOpenFailed, path, error);
    if (HoldsNoBytes(still.file.get())) return FileFailed(FileReadFailed, path, EmptyFileError);
    TakeReadError();
    still.format = FreeImage_GetFileTypeFromHandle(&still.io, still.file.get(), 0);
    if (const int failed = ReadFailure(path, still.file.get()); failed != Ok) return failed;
    if (still.format == FIF_UNKNOWN) still.format = FormatFromExtension(path);
    if (still.format != FIF_UNKNOWN && !FreeImage_FIFSupportsReading(still.format))
        still.format = FIF_UNKNOWN;
    still.flags = still.format == FIF_ICO    ? ICO_MAKEALPHA
                  : still.format == FIF_JPEG ? JPEG_ACCURATE
                                             : 0;
    return Ok;
}

// Refuses what must not reach the reader and reads the header. A few header bytes may claim
// any size: a picture past the bitmap cap is refused before the image library decodes it and
// asks for gigabytes. A header that tells no size leaves it 0 x 0.
int CheckStill(StillFile& still, const char** message, PictureHeader& header) {
    if (RefusedBeforeReading(still.format, still.file.get(), message)) return InvalidPicture;
    if (!ReadPictureHeader(still.format, still.file.get(), still.flags, header) ||
        header.width <= 0 || header.height <= 0)
        header = PictureHeader{};
    if (header.width > 0 && !FitsBitmapCap(header.width, header.height)) {
        SetKeyedMessage(message, "_PICTURE_TOO_LARGE");
        return InvalidPicture;
    }
    return Ok;
}

// The memory the decode and the conversion to 32 bits take at their peak, from the samples the
// header promises. A size the header does not tell claims nothing, but still finds no room once
// the reserve is reached.
int64_t DecodingClaim(FREE_IMAGE_FORMAT format, const PictureHeader& header) {
    int64_t perPixel = LeastDecodingBytesPerPixel;
    if (header.type != FIT_UNKNOWN)
        perPixel = std::max(perPixel, ConversionPeakBytesPerPixel(header.type, header.bpp));
    else if (format == FIF_J2K || format == FIF_JP2)
        perPixel = Jpeg2000DecodingBytesPerPixel;
    return header.width * header.height * perPixel;
}

// The image library's words for an allocation that failed. After the header told the size and
// the memory was claimed, a picture that found no room is refused for memory, not called
// invalid; without a size, the same words may come from a header that lies about it.
bool SaysOutOfMemory(const std::string& text) {
    return text.starts_with("Memory allocation failed") ||
           text.starts_with("DIB allocation failed");
}

// Decodes the picture as the file holds it. damaged tells a picture that decoded only in part,
// with LastEngineMessage saying why.
int DecodeStill(const char* path, StillFile& still, bool sized, const char** message,
                BitmapHandle& decoded, bool& damaged) {
    std::FILE* file = still.file.get();
    std::fseek(file, 0, SEEK_SET);
    // Set after the header is read, which may warn too (a progressive JPEG's header read meets
    // the end of a file cut short): only the decode's own warning marks the picture damaged.
    const char* formatName = FreeImage_GetFormatFromFIF(still.format);
    SetLastEngineMessage(GetLanguageText("_PICTURE_INVALID_MSG1") +
                         (formatName != nullptr ? formatName : "") +
                         GetLanguageText("_PICTURE_INVALID_MSG2"));
    const std::string before = LastEngineMessage();
    bool outOfMemory = false;
    TakeShortReads();
    TakeReadError();
    decoded = LoadStill(still.format, still.io, file, still.flags, outOfMemory);
    if (const int failed = ReadFailure(path, file); failed != Ok) {
        decoded.reset();
        return failed;
    }
    if (!decoded) {
        if (outOfMemory || (sized && SaysOutOfMemory(LastEngineMessage())))
            return RefuseForMemory(message);
        if (message != nullptr) *message = LastEngineMessage();
        return InvalidPicture;
    }
    // A JPEG decoder that warns while it still gives a picture (a file cut short, corrupt
    // data) has filled what it could not read with grey, and the readers that read no further
    // than their header promises leave the part past a file's end blank: the load succeeds and
    // says why. Other formats' warnings (profiles, unknown tags) are benign.
    const int wholeFileShortReads = ShortReadsOfAWholeFile(still.format);
    const bool cutShort = wholeFileShortReads >= 0 && TakeShortReads() > wholeFileShortReads;
    if (cutShort) SetLastEngineMessage(GetLanguageText("_PICTURE_CUT_SHORT"));
    damaged = cutShort || (still.format == FIF_JPEG && LastEngineMessage() != before);
    return Ok;
}

}  // namespace

int LoadPictureFile(const char* path, const char** message, FIBITMAP** bitmap, int* width,
                    int* height, float time, MovieHandle* movie, double* duration) {
    *bitmap = nullptr;
    *width = 0;
    *height = 0;
    *movie = nullptr;
    *duration = 0.0;
    // Each load tells only its own file's failure.
    ClearFileFailure();
    if (path == nullptr) return FileOpenFailed;
    StillFile still;
    if (const int opened = OpenStill(path, still); opened != Ok) return opened;
    if (still.format == FIF_UNKNOWN) {
        still.file.reset();
        return LoadMovie(path, message, bitmap, width, height, time, movie, duration);
    }
    PictureHeader header;
    if (const int checked = CheckStill(still, message, header); checked != Ok) return checked;
    // Held until the picture is converted.
    const MemoryClaim claim(DecodingClaim(still.format, header));
    if (!claim.Granted()) return RefuseForMemory(message);
    BitmapHandle picture;
    bool damaged = false;
    if (const int decoded = DecodeStill(path, still, header.width > 0, message, picture, damaged);
        decoded != Ok)
        return decoded;
    picture = ConvertTo32BitPicture(std::move(picture));
    if (!picture) {
        SetKeyedMessage(message, "ERR_NOMEM");
        return NoMemory;
    }
    if (damaged) {
        if (message != nullptr) *message = LastEngineMessage();
    } else {
        SetLastEngineMessage("<success>");
    }
    *width = static_cast<int>(FreeImage_GetWidth(picture.get()));
    *height = static_cast<int>(FreeImage_GetHeight(picture.get()));
    *bitmap = picture.release();
    return Ok;
}

bool ReadPictureFileSize(const char* path, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (path == nullptr) return false;
    // The image library's words land in the engine's message, which may still hold the reason
    // of the load that failed before.
    const std::string said = LastEngineMessage();
    StillFile still;
    PictureHeader header;
    const bool read = OpenStill(path, still) == Ok && still.format != FIF_UNKNOWN &&
                      CheckStill(still, nullptr, header) == Ok && header.width > 0 &&
                      header.height > 0;
    SetLastEngineMessage(said);
    if (!read) return false;
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    return true;
}

int LoadPictureBitmap(const char* path, const char** message, FIBITMAP** bitmap, int* width,
                      int* height) {
    FIBITMAP* loaded = nullptr;
    MovieHandle movie = nullptr;
    double duration = 0.0;
    const int result =
        LoadPictureFile(path, message, &loaded, width, height, 0.0f, &movie, &duration);
    if (result != Ok) return result;
    if (movie != nullptr && Callbacks().CloseMovie != nullptr) Callbacks().CloseMovie(movie);
    *bitmap = loaded;
    return Ok;
}

void FreePictureBitmap(FIBITMAP* bitmap) {
    BitmapDeleter{}(bitmap);
}

void SetMovieFileFilters(const char* text) {
    std::vector<MovieFileType>& types = State().movieTypes;
    types.clear();
    if (text == nullptr) return;
    const std::string all(text);
    std::vector<std::string> pieces;
    size_t start = 0;
    // The piece after the last '|' is never used.
    for (size_t bar = all.find('|'); bar != std::string::npos; bar = all.find('|', start)) {
        pieces.push_back(all.substr(start, bar - start));
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces[i].empty() && pieces[i + 1].empty()) break;
        types.push_back({pieces[i], pieces[i + 1]});
    }
}

int GetPictureOpenFilter(char* buffer, int* size) {
    std::string supported;
    std::string images;
    std::string movies;
    std::vector<std::string> imageEntries;
    std::vector<std::string> movieEntries;
    const int formatCount = FreeImage_GetFIFCount();
    for (int f = 0; f < formatCount; ++f) {
        const auto format = static_cast<FREE_IMAGE_FORMAT>(f);
        if (!FreeImage_FIFSupportsReading(format)) continue;
        const char* list = FreeImage_GetFIFExtensionList(format);
        std::string group;
        const std::string extensions = list != nullptr ? list : "";
        size_t start = 0;
        while (start <= extensions.size()) {
            size_t comma = extensions.find(',', start);
            if (comma == std::string::npos) comma = extensions.size();
            if (comma > start) group += "*." + extensions.substr(start, comma - start) + ";";
            start = comma + 1;
        }
        if (supported.find(group) == std::string::npos) supported += group;
        if (images.find(group) == std::string::npos) images += group;
        if (!group.empty()) group.pop_back();
        const char* description = FreeImage_GetFIFDescription(format);
        imageEntries.push_back(std::string(description != nullptr ? description : "") + " (" +
                               group + ")|" + group + "|");
    }
    for (const MovieFileType& type : State().movieTypes) {
        supported += type.patterns + ";";
        movies += type.patterns + ";";
        movieEntries.push_back(type.description + " (" + type.patterns + ")|" + type.patterns +
                               "|");
    }
    for (std::string* patterns : {&supported, &images, &movies})
        if (!patterns->empty()) patterns->pop_back();
    std::sort(imageEntries.begin(), imageEntries.end());
    std::sort(movieEntries.begin(), movieEntries.end());
    std::string text = GetLanguageText("_PICTURE_ALL_SUPPORTED_FILES") + "|" + supported + "|" +
                       GetLanguageText("_PICTURE_ALL_IMAGE_FILES") + "|" + images + "|" +
                       GetLanguageText("_PICTURE_ALL_MOVIE_FILES") + "|" + movies + "|";
    for (const std::string& entry : imageEntries) text += entry;
    for (const std::string& entry : movieEntries) text += entry;
    text += GetLanguageText("OPEN_ALL_FILES") + " (*.*)|*.*||";
    return CopyTextOut(text, buffer, size);
}

void UnloadAllPictures() {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return;
    for (auto& morph : layout->morphs) {
        for (MorphPicture& picture : morph->Pictures) {
            picture.PicturePath.clear();
            picture.Bitmap.reset();
        }
    }
    NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
}

bool ReloadingAllPictures() {
    return State().reloadingAll;
}

void SetReloadingAllPictures(bool reloading) {
    State().reloadingAll = reloading;
}

void ResetPictureLoaderState() {
    ForgetDecodedPictures();
    State().movieTypes.clear();
    State().reloadingAll = false;
}
