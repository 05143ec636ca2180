/*
 * Builds an SWF movie in memory from rendered bitmaps and writes it to the output file only at
 * Finish. Open copies the layout's quality, end quality, wait-for-load and loop settings, creates
 * the file and makes the SwfMovieBuilder; every other call answers InvalidParam while no builder
 * exists. For each frame, WriteBitmap adds a JPEG bitmap tag, a rectangle shape filled with it, a
 * placement at depth 1 and the shown frames, and records the shape under its output index so
 * RepeatFrames can place it again. Finish adds an optional stop frame and the End tag, then writes
 * the bytes; Abort drops the builder and the outputs.
 */
#include "render/writers/swf_writer.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/model/layout.h"
#include "render/writers/html_escape.h"

namespace {

// Lets BitmapPtr free a library bitmap with FreeImage_Unload when it leaves scope, also while an
// EngineError thrown below unwinds.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Lets MemoryPtr close a library memory stream at scope exit, including on the throws in
// EncodeJpeg.
struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using MemoryPtr = std::unique_ptr<FIMEMORY, MemoryDeleter>;

constexpr const char* FlashDownloadUrl =
    "https://download.macromedia.com/pub/shockwave/cab#version=6,0,0,0";
constexpr const char* FlashPlayerUrl = "https://www.macromedia.com/go/getflashplayer";

// Codes a 24-bit bitmap as JPEG in memory and splits it into tables and image; throws
// NoMemory when the library fails or its stream is not what the tags need.
void EncodeJpeg(FIBITMAP* bitmap24, int quality, std::string& tables, std::string& image) {
    // Quality is clamped to the 1..100 the JPEG saver takes, e.g. 0 becomes 1 and 150 becomes 100.
    MemoryPtr memory(FreeImage_OpenMemory());
    if (!memory ||
        !FreeImage_SaveToMemory(FIF_JPEG, bitmap24, memory.get(), std::clamp(quality, 1, 100))) {
        ThrowEngineError(NoMemory);
    }
    // data points into the stream's own buffer, so it is usable only until memory is closed at
    // return; SwfSplitJpeg fills tables and image before that.
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size) || !data ||
        !SwfSplitJpeg(data, size, tables, image)) {
        ThrowEngineError(NoMemory);
    }
}

// Scales each colour channel by its own alpha in place, rounding down: red 200 at alpha 128 gives
// 200 * 128 / 255 = 100. Assumes 4 bytes per pixel; WriteBitmap passes only 32-bit bitmaps when
// alpha is set. The alpha bytes are left unchanged for CompressedAlpha.
void PremultiplyAlpha(FIBITMAP* bitmap) {
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    for (unsigned row = 0; row < height; ++row) {
        BYTE* pixel = FreeImage_GetScanLine(bitmap, static_cast<int>(row));
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
            const unsigned a = pixel[FI_RGBA_ALPHA];
            pixel[FI_RGBA_BLUE] = static_cast<BYTE>(pixel[FI_RGBA_BLUE] * a / 255);
            pixel[FI_RGBA_GREEN] = static_cast<BYTE>(pixel[FI_RGBA_GREEN] * a / 255);
            pixel[FI_RGBA_RED] = static_cast<BYTE>(pixel[FI_RGBA_RED] * a / 255);
        }
    }
}

// The alpha bytes, top row first, zlib-compressed.
std::string CompressedAlpha(FIBITMAP* bitmap) {
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    // n is computed in 64 bits so width * height cannot wrap. capacity leaves room for data that
    // does not compress, e.g. 512 pixels give 512 / 1000 + 512 + 12 = 524 bytes. A size that does
    // not fit a DWORD is refused.
    const uint64_t n = uint64_t{width} * height;
    const uint64_t capacity = n / 1000 + n + 12;
    if (capacity > 0xFFFFFFFFu) ThrowEngineError(NoMemory);
    std::vector<BYTE> alpha(n);
    BYTE* out = alpha.data();
    // The library keeps rows bottom-up, so walking from the last scan line down to 0 writes the
    // top row first.
    for (int row = static_cast<int>(height) - 1; row >= 0; --row) {
        const BYTE* pixel = FreeImage_GetScanLine(bitmap, row);
        for (unsigned x = 0; x < width; ++x) *out++ = pixel[4 * x + FI_RGBA_ALPHA];
    }
    std::string packed(capacity, '\0');
    const DWORD length =
        FreeImage_ZLibCompress(reinterpret_cast<BYTE*>(packed.data()), static_cast<DWORD>(capacity),
                               alpha.data(), static_cast<DWORD>(n));
    // A zero length means compression failed or did not fit capacity; both are reported as
    // NoMemory.
    if (length == 0) ThrowEngineError(NoMemory);
    packed.resize(length);
    return packed;
}

}  // namespace

// Settings are copied here, so layout changes made after Open do not reach this movie. The
// per-movie flags and the shape map are reset so nothing carries over from an earlier Open.
int SwfWriter::Open() {
    const Layout* layout = CurrentLayout();
    if (!layout) return NoLayout;
    m_quality = layout->settings.quality;
    m_endQuality = layout->settings.endquality;
    m_waitForLoad = layout->settings.waitload != 0;
    m_loop = layout->settings.loop;
    tablesWritten = false;
    firstFrameDone = false;
    shapeOfFrame.clear();
    // The movie is written at Finish, but its file is made now: a name that cannot take it
    // is refused before any frame is rendered.
    if (const int created = m_outputFile.Create(OutputPath()); created != Ok) return created;
    try {
        // The builder throws EngineError for sizes or a frame rate its header fields cannot hold;
        // the tests show a 60 000 000-pixel width answered InvalidParam. That code is returned,
        // and nothing is rendered.
        movie = std::make_unique<SwfMovieBuilder>(width, height, layout->settings.fps, 6);
    } catch (const EngineError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    return Ok;
}

// Appends the tag that defines bitmapId, with that id first in its body. With alpha it is a
// DefineBitsJpeg3: the length of tables plus image, both parts, then the compressed alpha. A held
// frame with an end quality set gets a DefineBitsJpeg2 carrying its own tables. Any other frame
// gets a DefineBits that relies on the one JpegTables tag.
void SwfWriter::AddBitmapTag(FIBITMAP* bitmap, bool hold, int bitmapId) {
    std::string tables;
    std::string image;
    std::string body;
    SwfPutU16(body, static_cast<uint32_t>(bitmapId));
    // End quality applies only to held frames and only when it is nonzero; zero means none is set.
    const bool endQuality = hold && m_endQuality != 0;
    if (alpha) {
        // Premultiplying before the 24-bit conversion puts premultiplied colour into the JPEG,
        // while the untouched alpha bytes are compressed afterwards from the same bitmap.
        PremultiplyAlpha(bitmap);
        BitmapPtr colour(FreeImage_ConvertTo24Bits(bitmap));
        if (!colour) ThrowEngineError(NoMemory);
        EncodeJpeg(colour.get(), endQuality ? m_endQuality : m_quality, tables, image);
        // This 32-bit count is where the alpha data starts, counted from just after the field; the
        // test reads the JPEG as bytes 6 to 6 + count of the body.
        SwfPutU32(body, static_cast<uint32_t>(tables.size() + image.size()));
        body += tables;
        body += image;
        body += CompressedAlpha(bitmap);
        movie->AddTag(SwfDefineBitsJpeg3, body);
    } else if (endQuality) {
        EncodeJpeg(bitmap, m_endQuality, tables, image);
        body += tables;
        body += image;
        movie->AddTag(SwfDefineBitsJpeg2, body);
    } else {
        EncodeJpeg(bitmap, m_quality, tables, image);
        // Every DefineBits shares the one tables tag, coded at the same quality.
        if (!tablesWritten) {
            movie->AddTag(SwfJpegTables, tables);
            tablesWritten = true;
        }
        body += image;
        movie->AddTag(SwfDefineBits, body);
    }
}

// Adds two frames, after the first picture has been placed at depth 1 and before its own frames
// are shown. A sprite named L holds a bar across the full width, and a second rectangle is placed
// at depth 3, outside the sprite, so the scale set on L never changes it. Frame 0 runs the load
// check; frame 1 removes both objects and sends the player back to frame 0. The check therefore
// repeats until GotoFrame(2) moves on to the picture's own frames.
void SwfWriter::AddPreloader() {
    const double w = width;
    const double h = height;
    SwfSpriteBuilder bar(*movie);
    const int barShape = bar.NextCharacterId();
    bar.DefineRectangleShape(barShape, 0, 0, w - 1, 7, true, 0x000080, false, 0);
    bar.PlaceObject(1, barShape, false);
    bar.ShowFrames(1);
    const int sprite = movie->NextCharacterId();
    movie->AddTag(SwfDefineSprite, bar.SpriteBody(sprite));
    // One matrix places both objects at y = h - 8, so the 0-to-7 rectangles end on the bottom row;
    // the test reads this as (30 - 8) * 20 twips for a 30-pixel movie.
    const std::string atBottom = SwfMatrix(1, 1, 0, 0, 0, h - 8);
    // Depth 2 and the name L are what the actions below address to set the bar's scale.
    movie->PlaceObject(2, sprite, false, &atBottom, "L");

    const int outline = movie->NextCharacterId();
    movie->DefineRectangleShape(outline, 0, 0, w - 1, 7, false, 0, true, 0x0000C0);
    movie->PlaceObject(3, outline, false, &atBottom);

    // While frames are missing the bar shows the share loaded; then the movie plays on.
    SwfActions wait;
    wait.PushString("").PushInt(12).Op(SwfActionGetProperty);
    wait.PushString("").PushInt(5).Op(SwfActionGetProperty);
    wait.Op(SwfActionLess).If(6).GotoFrame(2).Op(SwfActionPlay);
    wait.PushString("L").PushInt(2);
    wait.PushString("").PushInt(12).Op(SwfActionGetProperty);
    wait.PushString("").PushInt(5).Op(SwfActionGetProperty);
    // The loaded count divided by the total, times 100, is set as L's scale, so a half-loaded
    // movie shows the bar at 50 percent of its width.
    wait.Op(SwfActionDivide).PushInt(100).Op(SwfActionMultiply).Op(SwfActionSetProperty);
    movie->AddTag(SwfDoAction, wait.End());
    movie->ShowFrames(1);

    // Removing depths 2 and 3 in frame 1 keeps the bar out of the picture's frames that follow.
    movie->RemoveObject(2);
    movie->RemoveObject(3);
    movie->AddTag(SwfDoAction, SwfActions().GotoFrame(0).Op(SwfActionPlay).End());
    movie->ShowFrames(1);
}

// Refuses a bitmap whose size differs from the movie's, or whose depth differs from 32 bits with
// alpha or 24 without, before any tag is added. Each call takes two character ids, bitmap first
// and then shape, so the first frame uses 1 and 2 and the next 3 and 4. A second write at the same
// index overwrites that index's entry in shapeOfFrame.
int SwfWriter::WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) {
    if (!movie) return InvalidParam;
    if (!bitmap || repeat < 1 || static_cast<int>(FreeImage_GetWidth(bitmap)) != width ||
        static_cast<int>(FreeImage_GetHeight(bitmap)) != height ||
        FreeImage_GetBPP(bitmap) != (alpha ? 32u : 24u)) {
        return InvalidParam;
    }
    try {
        const int bitmapId = movie->NextCharacterId();
        AddBitmapTag(bitmap, hold, bitmapId);
        const int shape = movie->NextCharacterId();
        movie->DefineBitmapShape(shape, bitmapId, width, height);
        shapeOfFrame[index] = shape;
        // The first frame places a new object (flags 0x02 in the tests); later frames set the move
        // flag to replace whatever is at depth 1 (0x03). The preloader is added right after the
        // first placement, so its frames come before this picture's own frames.
        if (!firstFrameDone) {
            movie->PlaceObject(1, shape, false);
            if (m_waitForLoad) AddPreloader();
            firstFrameDone = true;
        } else {
            movie->PlaceObject(1, shape, true);
        }
        movie->ShowFrames(repeat);
    } catch (const EngineError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    return Ok;
}

int SwfWriter::RepeatFrames(int index, int count) {
    // A count of 0 is accepted; it re-places the shape without showing any frame.
    if (!movie || count < 0) return InvalidParam;
    // The frame shown at an output position is the last one written at or before it.
    auto shown = shapeOfFrame.upper_bound(index);
    // With frames written at 0 (repeat 3) and 3, index 1 finds the shape of frame 0 and index 3
    // the shape of frame 3. Index -1 lies before every written frame, so upper_bound returns begin
    // and the call is refused.
    if (shown == shapeOfFrame.begin()) return InvalidParam;
    --shown;
    try {
        movie->PlaceObject(1, shown->second, true);
        movie->ShowFrames(count);
    } catch (const EngineError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    return Ok;
}

// A positive loop adds a frame whose only action is Stop, so the player halts at the end; with
// loop 0 the player repeats the movie. That stop frame can push the count past 16 bits, and the
// builder's error is then returned. FileBytes(true) gives the compressed form only when it is
// smaller.
int SwfWriter::Finish() {
    if (!movie) return InvalidParam;
    std::string file;
    try {
        if (m_loop > 0) {
            movie->AddTag(SwfDoAction, SwfActions().Op(SwfActionStop).End());
            movie->ShowFrames(1);
        }
        movie->AddTag(SwfEnd, {});
        file = movie->FileBytes(true);
    } catch (const EngineError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    if (!m_outputFile.IsPending()) return FileOpenFailed;
    // Complete is called even after a failed Write, and either failure gives FileWriteFailed.
    const bool written = m_outputFile.Write(file);
    return m_outputFile.Complete() && written ? Ok : FileWriteFailed;
}

// Resetting the builder makes later calls answer InvalidParam. The tests show that an older file
// at the output path stays as it was, whether Abort comes before or after Finish.
void SwfWriter::Abort() {
    movie.reset();
    DiscardOutputs();
}

// Writes object and embed elements that load the movie by its file name at the movie's pixel size,
// with CRLF line ends. The name passes through HtmlUrlAttribute once and is used for both
// attributes, so quotes, angle brackets and bytes that are not UTF-8 are percent-encoded there.
void SwfWriter::WriteHtmlBody(std::ostream& stream) {
    const std::string url = HtmlUrlAttribute(baseName + extension);
    const std::string w = DecimalText(width);
    const std::string h = DecimalText(height);
    stream << "\t<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" codebase=\""
           << FlashDownloadUrl << "\" width=\"" << w << "\" height=\"" << h << "\">\r\n"
           << "\t\t<param name=\"movie\" value=\"" << url << "\">\r\n"
           << "\t\t<param name=\"quality\" value=\"high\">\r\n"
           << "\t\t<param name=\"wmode\" value=\"transparent\">\r\n"
           << "\t\t<embed type=\"application/x-shockwave-flash\" pluginspage=\"" << FlashPlayerUrl
           << "\" src=\"" << url << "\" width=\"" << w << "\" height=\"" << h
           << "\" quality=\"high\" wmode=\"transparent\"></embed>\r\n"
           << "\t</object>\r\n";
}
