/*
 * Writes an animated GIF whose pages all use one global palette. Open copies fps, loop and
 * threshold from the layout, checks the size, creates the output file and, when the palette source
 * yields sides, quantises a stack of scaled bands of them into that palette; otherwise WriteBitmap
 * quantises the first frame. WriteBitmap maps each frame to palette indices and compresses it,
 * either at once or on StillEncoder helpers working on copies, and finished frames are appended
 * oldest first. AppendFrame turns a frame's repeat into page delays; Finish drains the helpers and
 * writes the trailer, while Abort discards the output.
 */
#include "render/writers/animated_gif_writer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/model/layout.h"
#include "engine/text/language_table.h"
#include "render/encoding/gif_encoder.h"
#include "render/writers/gif_palette_sides.h"
#include "render/writers/html_escape.h"

namespace {

// A GIF page delay is 16 bits of hundredths of a second.
constexpr int64_t MaxPageDelay = 65535;
// With alpha the palette has 255 colours and the last index is transparent.
constexpr BYTE TransparentIndex = 255;
// The quantiser runs over every pixel of the palette stack in one call that cannot be
// cancelled (about 0.65 us a pixel): past this many pixels every band is sampled smaller,
// keeping the picture's shape, so that each picture still lends its colours and the call
// stays well under a second.
constexpr uint64_t StackPixelBudget = uint64_t{1} << 20;

// Starts as LayoutGifPaletteSides; SetGifPaletteSource replaces it, and a null source puts that
// default back.
GifPaletteSource& PaletteSourceSlot() {
    static GifPaletteSource source = LayoutGifPaletteSides;
    return source;
}

// Zeroes all 256 entries first, so when the quantiser used fewer colours the rest are black; fails
// only when the quantised bitmap has no palette.
bool CopyPalette(FIBITMAP* quantised, RGBQUAD (&palette)[256]) {
    const RGBQUAD* colours = FreeImage_GetPalette(quantised);
    if (!colours) return false;
    const unsigned used = std::min(FreeImage_GetColorsUsed(quantised), 256u);
    std::memset(palette, 0, sizeof palette);
    std::memcpy(palette, colours, used * sizeof(RGBQUAD));
    return true;
}

// Scales the picture nearest-neighbour into rows firstRow to firstRow + height - 1 of the 24-bit
// stack, copying blue, green and red and dropping any alpha; source bytes per pixel come from its
// depth. A 400-wide picture in a 200-wide band has xRatio 2, so x = 5 reads column 10. Without a
// picture the band is filled with the side's background, read as 0xRRGGBB.
void FillBand(FIBITMAP* stack, int firstRow, int width, int height, const GifPaletteSide& side,
              FIBITMAP* picture) {
    if (!picture) {
        for (int y = 0; y < height; ++y) {
            BYTE* target = FreeImage_GetScanLine(stack, firstRow + y);
            for (int x = 0; x < width; ++x, target += 3) {
                target[FI_RGBA_BLUE] = side.background & 0xFF;
                target[FI_RGBA_GREEN] = (side.background >> 8) & 0xFF;
                target[FI_RGBA_RED] = (side.background >> 16) & 0xFF;
            }
        }
        return;
    }
    const int sourceWidth = static_cast<int>(FreeImage_GetWidth(picture));
    const int sourceHeight = static_cast<int>(FreeImage_GetHeight(picture));
    const unsigned bytes = FreeImage_GetBPP(picture) / 8;
    const float xRatio = static_cast<float>(sourceWidth) / static_cast<float>(width);
    const float yRatio = static_cast<float>(sourceHeight) / static_cast<float>(height);
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(static_cast<int>(static_cast<float>(y) * yRatio), sourceHeight - 1);
        const BYTE* source = FreeImage_GetScanLine(picture, sy);
        BYTE* target = FreeImage_GetScanLine(stack, firstRow + y);
        for (int x = 0; x < width; ++x, target += 3) {
            const int sx =
                std::min(static_cast<int>(static_cast<float>(x) * xRatio), sourceWidth - 1);
            const BYTE* pixel = source + static_cast<size_t>(sx) * bytes;
            target[FI_RGBA_BLUE] = pixel[FI_RGBA_BLUE];
            target[FI_RGBA_GREEN] = pixel[FI_RGBA_GREEN];
            target[FI_RGBA_RED] = pixel[FI_RGBA_RED];
        }
    }
}

}  // namespace

void SetGifPaletteSource(GifPaletteSource source) {
    PaletteSourceSlot() = source ? std::move(source) : GifPaletteSource(LayoutGifPaletteSides);
}

const GifPaletteSource& GetGifPaletteSource() {
    return PaletteSourceSlot();
}

// Fails with NoMemory on no sides or a size under 1. Every band has the same size, so each side
// weighs the same in the quantiser whatever its picture's size.
int ComputeGifPalette(const std::vector<GifPaletteSide>& sides, int width, int height, bool alpha,
                      RGBQUAD (&palette)[256], const std::function<bool()>& keepGoing) {
    if (sides.empty() || width < 1 || height < 1) return NoMemory;
    const uint64_t pixels =
        uint64_t{sides.size()} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Both sides shrink by the square root of the overshoot: two sides of 1000 x 1000 make
    // 2,000,000 pixels, the scale is about 0.724, bands become 724 x 724 and the stack 1,048,352
    // pixels, within the budget.
    if (pixels > StackPixelBudget) {
        const double scale = std::sqrt(static_cast<double>(StackPixelBudget) / pixels);
        width = std::max(1, static_cast<int>(width * scale));
        height = std::max(1, static_cast<int>(height * scale));
    }
    const uint64_t rows = uint64_t{sides.size()} * static_cast<uint64_t>(height);
    // FreeImage_Allocate takes an int height, so a stack taller than INT_MAX rows cannot be made.
    if (rows > INT_MAX) return NoMemory;
    BitmapHandle stack(FreeImage_Allocate(width, static_cast<int>(rows), 24));
    if (!stack) return NoMemory;
    for (size_t band = 0; band < sides.size(); ++band) {
        // Cancelling is checked between bands and once more before quantising.
        if (keepGoing && !keepGoing()) return Cancelled;
        FIBITMAP* picture = sides[band].picture.get();
        BitmapHandle converted;
        // Other depths are converted to 24 bits; 24 and 32 are read in place, FillBand taking only
        // their colour bytes.
        if (picture && FreeImage_GetBPP(picture) != 24 && FreeImage_GetBPP(picture) != 32) {
            converted.reset(FreeImage_ConvertTo24Bits(picture));
            if (!converted) return NoMemory;
            picture = converted.get();
        }
        // A picture with no pixels is drawn as background.
        if (picture && (FreeImage_GetWidth(picture) == 0 || FreeImage_GetHeight(picture) == 0)) {
            picture = nullptr;
        }
        FillBand(stack.get(), static_cast<int>(band) * height, width, height, sides[band], picture);
    }
    if (keepGoing && !keepGoing()) return Cancelled;
    BitmapHandle quantised(FreeImage_ColorQuantizeEx(stack.get(), FIQ_NNQUANT, alpha ? 255 : 256));
    return quantised && CopyPalette(quantised.get(), palette) ? Ok : NoMemory;
}

AnimatedGifWriter::AnimatedGifWriter() : paletteSource(GetGifPaletteSource()) {}

AnimatedGifWriter::~AnimatedGifWriter() {
    // Destroyed while still open means the render did not finish: leave no half file behind.
    if (m_open) Abort();
}

// The start of output frame outputIndex in hundredths of a second, rounded half up: at 30 fps
// frames 1, 2 and 3 start at 3, 7 and 10.
int64_t AnimatedGifWriter::Centiseconds(float fps, int64_t outputIndex) {
    return static_cast<int64_t>(std::floor(static_cast<double>(outputIndex) * 100.0 / fps + 0.5));
}

// All per-file state is reset before the checks, so a failed Open keeps no palette or map from an
// earlier file. The size limit is GIF's 16-bit screen size; !(m_fps > 0) also rejects a NaN rate.
// m_open is set only once everything has succeeded.
int AnimatedGifWriter::Open() {
    const Layout* layout = CurrentLayout();
    if (!layout) return NoLayout;
    if (m_open) return InvalidParam;
    m_fps = layout->settings.fps;
    m_loop = layout->settings.loop;
    m_threshold = layout->settings.treshhold;
    m_pages = 0;
    m_failure = Ok;
    m_havePalette = false;
    m_paletteMap.reset();
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        SetLastEngineMessage(GetLanguageText("_RENDER_GIF_TOOLARGE"));
        return InvalidParam;
    }
    if (!(m_fps > 0.0f)) return InvalidParam;
    if (const int created = m_outputFile.Create(OutputPath()); created != Ok) return created;
    try {
        // An EngineError or allocation failure in the source or quantiser becomes the result code;
        // empty sides leave the palette to WriteBitmap's first frame.
        const std::vector<GifPaletteSide> sides =
            paletteSource ? paletteSource() : std::vector<GifPaletteSide>{};
        if (!sides.empty()) {
            const int result = ComputeGifPalette(sides, width, height, alpha, palette,
                                                 [this] { return KeepGoing(0); });
            if (result != Ok) return result;
            m_havePalette = true;
        }
    } catch (const EngineError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
    m_open = true;
    return Ok;
}

// m_pages counts pages, not frames, so a long hold adds several. Index 255 is named transparent
// only with alpha, -1 otherwise; delay fits the int because AppendFrame never passes more than
// MaxPageDelay.
int AnimatedGifWriter::AppendPage(int pageWidth, int pageHeight, const std::string& imageData,
                                  int64_t delay, bool keep) {
    std::string start;
    // The screen and the global palette come with the first page.
    if (m_pages == 0) start = GifFileStart(width, height, palette, m_loop);
    start += GifPageStart(pageWidth, pageHeight, static_cast<int>(delay), keep,
                          alpha ? TransparentIndex : -1);
    if (!m_outputFile.Write(start) || !m_outputFile.Write(imageData)) return FileWriteFailed;
    ++m_pages;
    return Ok;
}

// Static, so helper tasks run it without the writer. Pixels have 4 bytes with alpha and 3 without,
// and the threshold applies only with alpha. indices[0] is kept as topLeft, the index
// AppendFrame's one-pixel hold pages repeat. Allocation failure becomes NoMemory.
int AnimatedGifWriter::MapAndCompress(const uint8_t* bits, int width, int height, size_t pitch,
                                      const GifPaletteMap& map, bool alpha, int threshold,
                                      MappedPage& target) {
    try {
        const std::vector<uint8_t> indices = map.Map(bits, width, height, pitch, alpha ? 4 : 3,
                                                     alpha ? threshold : 0, TransparentIndex);
        target.topLeft = indices[0];
        target.imageData = GifImageData(indices.data(), width, height, width);
        return Ok;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    }
}

int AnimatedGifWriter::WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool /*hold*/) {
    // The bitmap must match the writer's size and have 32 bits with alpha, 24 without. A failure
    // left by an earlier helper task is returned for every later frame.
    if (!m_open) return InvalidParam;
    if (!bitmap || repeat < 1 || static_cast<int>(FreeImage_GetWidth(bitmap)) != width ||
        static_cast<int>(FreeImage_GetHeight(bitmap)) != height ||
        FreeImage_GetBPP(bitmap) != (alpha ? 32u : 24u)) {
        return InvalidParam;
    }
    if (m_failure != Ok) return m_failure;
    // With no palette from the sides, the first frame written is quantised and its palette serves
    // every later frame; an alpha frame is converted to 24 bits first.
    if (!m_havePalette) {
        BitmapHandle converted;
        FIBITMAP* colour = bitmap;
        if (alpha) {
            converted.reset(FreeImage_ConvertTo24Bits(bitmap));
            if (!converted) return NoMemory;
            colour = converted.get();
        }
        BitmapHandle own(FreeImage_ColorQuantizeEx(colour, FIQ_NNQUANT, alpha ? 255 : 256));
        if (!own || !CopyPalette(own.get(), palette)) return NoMemory;
        m_havePalette = true;
    }
    // Built once per file and shared, so queued tasks keep the map alive even after m_paletteMap
    // is reset.
    if (!m_paletteMap) {
        try {
            m_paletteMap = std::make_shared<const GifPaletteMap>(palette, alpha ? 255 : 256);
        } catch (const std::bad_alloc&) {
            return NoMemory;
        }
    }
    // With one thread the frame is mapped straight from the caller's bitmap and appended before
    // returning, so no copy is needed.
    if (mapThreads == 1) {
        MappedPage page;
        page.index = index;
        page.repeat = repeat;
        if (const int mapped =
                MapAndCompress(FreeImage_GetBits(bitmap), width, height, FreeImage_GetPitch(bitmap),
                               *m_paletteMap, alpha, m_threshold, page);
            mapped != Ok)
            return mapped;
        return AppendFrame(page);
    }

    if (!m_mapper) {
        const int threads =
            mapThreads > 0 ? mapThreads
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // Each frame waiting holds a copy: a few beyond the threads keep every thread busy.
        const FramePipeline pipeline = PipelineFor(threads);
        m_mapper = std::make_unique<StillEncoder>(pipeline.threads, pipeline.frames);
    }
    // A full queue waits for its oldest frame, which rendering has then caught up with.
    if (m_mapper->Full()) {
        // Finished frames are taken first without waiting; only if the queue is still full does it
        // block on the oldest.
        if (const int appended = AppendMappedFrames(false); appended != Ok) return appended;
        StillEncoder::Result oldest;
        if (m_mapper->Full() && m_mapper->TakeOldest(oldest, true)) {
            if (const int appended = AppendMapped(oldest); appended != Ok) return appended;
        }
    }
    auto page = std::make_shared<MappedPage>();
    page->index = index;
    page->repeat = repeat;
    // The caller's bitmap is reused for the next frame: a helper maps a copy.
    const size_t pitch = FreeImage_GetPitch(bitmap);
    const size_t bytes = pitch * static_cast<size_t>(height);
    // Buffers handed back by AppendMapped are reused; every frame has the same size and depth, so
    // pitch * height matches.
    if (!m_spareFrames.empty()) {
        page->pixels = std::move(m_spareFrames.back());
        m_spareFrames.pop_back();
    } else {
        page->pixels.reset(new (std::nothrow) uint8_t[bytes]);
        if (!page->pixels) return NoMemory;
    }
    std::memcpy(page->pixels.get(), FreeImage_GetBits(bitmap), bytes);
    // Values are copied into the task so it reads nothing from the writer while it runs.
    const std::shared_ptr<const GifPaletteMap> map = m_paletteMap;
    const bool alpha_ = alpha;
    const int threshold = m_threshold;
    const int columns = width;
    const int rows = height;
    m_mapper->Queue(
        [map, alpha_, threshold, columns, rows, pitch](std::shared_ptr<void>& payload) -> int {
            auto& target = *static_cast<MappedPage*>(payload.get());
            return MapAndCompress(target.pixels.get(), columns, rows, pitch, *map, alpha_,
                                  threshold, target);
        },
        page);
    return AppendMappedFrames(false);
}

// The first failing code is kept in m_failure and returned by every later call, so no frame is
// appended after a failure. A helper's message is passed on even when its code is Ok. Afterwards
// the compressed data is released and the pixel buffer goes to m_spareFrames for the next
// WriteBitmap.
int AnimatedGifWriter::AppendMapped(StillEncoder::Result& result) {
    if (m_failure != Ok) return m_failure;
    if (result.hasMessage) SetLastEngineMessage(result.message);
    if (result.code != Ok) return m_failure = result.code;
    auto* mapped = static_cast<MappedPage*>(result.payload.get());
    int appended = Ok;
    try {
        appended = AppendFrame(*mapped);
    } catch (const std::bad_alloc&) {
        appended = NoMemory;
    }
    mapped->imageData = std::string();
    if (mapped->pixels) m_spareFrames.push_back(std::move(mapped->pixels));
    if (appended != Ok) m_failure = appended;
    return appended;
}

// With wait false only finished frames are taken; Finish passes true to block until the queue is
// empty.
int AnimatedGifWriter::AppendMappedFrames(bool wait) {
    if (!m_mapper) return m_failure;
    StillEncoder::Result result;
    while (m_mapper->TakeOldest(result, wait)) {
        if (const int appended = AppendMapped(result); appended != Ok) return appended;
    }
    return m_failure;
}

int AnimatedGifWriter::AppendFrame(const MappedPage& page) {
    // Each page ends where its output frames end on the layout's clock, so the rounding to
    // hundredths never adds up over the animation (15 fps gives 7, 7, 6, ...).
    const int64_t index = page.index;
    // The delay is the difference of the start times of this frame and of the one after its
    // repeats: at 30 fps, frame 1 repeated twice lasts Centiseconds(3) - Centiseconds(1) = 10 - 3
    // = 7.
    int64_t delay = Centiseconds(m_fps, index + page.repeat) - Centiseconds(m_fps, index);
    if (delay <= MaxPageDelay) return AppendPage(width, height, page.imageData, delay, false);

    // A hold longer than one page's delay: the frame stays on screen while one-pixel pages
    // that change nothing carry the time, and the frame comes again for the last stretch, so
    // a hold of any length costs two full pages and memory is not taken per frame.
    if (const int result = AppendPage(width, height, page.imageData, MaxPageDelay, true);
        result != Ok)
        return result;
    // A delay of 140000 gives a full page of 65535, one dot page of 65535 while 74465 remains,
    // then the full frame again for the last 8930.
    delay -= MaxPageDelay;
    if (delay > MaxPageDelay) {
        // The top left pixel of the frame itself.
        const uint8_t dot = static_cast<uint8_t>(page.topLeft);
        const std::string dotData = GifImageData(&dot, 1, 1, 1);
        while (delay > MaxPageDelay) {
            // Cancelling is checked for each dot page, since a very long hold writes many.
            if (!KeepGoing(page.index)) return Cancelled;
            if (const int result = AppendPage(1, 1, dotData, MaxPageDelay, true); result != Ok)
                return result;
            delay -= MaxPageDelay;
        }
    }
    return AppendPage(width, height, page.imageData, delay, false);
}

// Returns Ok when not open, so a second call or one after Abort does nothing. Helpers are drained
// first, and the state is released and m_open cleared whatever the drain returned. A file without
// pages is reported as a write failure instead of being finished.
int AnimatedGifWriter::Finish() {
    if (!m_open) return Ok;
    const int appended = AppendMappedFrames(true);
    m_mapper.reset();
    m_paletteMap.reset();
    m_spareFrames.clear();
    m_open = false;
    if (appended != Ok) return appended;
    if (m_pages == 0) {
        SetLastEngineMessage(GetLanguageText("_RENDER_GIF_NOFRAMES"));
        RecordFileFailure(OutputPath(), 0);
        return FileWriteFailed;
    }
    if (!m_outputFile.Write(std::string(1, GifTrailer))) return FileWriteFailed;
    return m_outputFile.Complete() ? Ok : FileWriteFailed;
}

// Leaves the writer closed, so a later Finish returns Ok without writing.
void AnimatedGifWriter::Abort() {
    // Frames still being mapped are dropped with their pages.
    m_mapper.reset();
    m_paletteMap.reset();
    m_spareFrames.clear();
    m_open = false;
    DiscardOutputs();
}

// The image tag names the GIF by baseName and extension, escaped for an attribute, with the
// writer's width and height.
void AnimatedGifWriter::WriteHtmlBody(std::ostream& stream) {
    stream << "\t<img src=\"" << HtmlUrlAttribute(baseName + extension) << "\" width=\""
           << DecimalText(width) << "\" height=\"" << DecimalText(height) << "\" alt=\"\"><br>\r\n";
}
