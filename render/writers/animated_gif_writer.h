#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "render/encoding/gif_palette_map.h"
#include "render/encoding/still_encoder.h"
#include "render/writers/output_writer.h"

// One morph side that lends its picture to the global palette of an animated GIF.
struct GifPaletteSide {
    // The side's picture (24 or 32 bits, any size); the deleter decides whether the side
    // owns it. Null for a side without picture, which contributes background instead.
    std::shared_ptr<FIBITMAP> picture;
    uint32_t background = 0;  // 0xRRGGBB
};

// Lists the sides of the open layout in palette order: per morph, a linked morph its second
// picture, a warp its drawn picture, any other morph both (pictures through the movie-frame
// cache, input movies at time 0).
using GifPaletteSource = std::function<std::vector<GifPaletteSide>()>;

// The source new GIF writers take; the default (also restored by a null source) lists the
// open layout's sides. When the list is empty the writer takes its palette from the first
// frame it is given.
void SetGifPaletteSource(GifPaletteSource source);
const GifPaletteSource& GetGifPaletteSource();

// Writes an animated GIF: every page mapped onto one global palette and compressed on helper
// threads while rendering goes on, pages written in order as they come, a held frame as one
// page shown longer. The bytes are those the image library's multi-page writer made.
class AnimatedGifWriter : public OutputWriter {
public:
    AnimatedGifWriter();
    ~AnimatedGifWriter() override;

    int Open() override;
    int Finish() override;
    void Abort() override;
    int WriteBitmap(FIBITMAP* bitmap, int index, int repeat, bool hold) override;
    void WriteHtmlBody(std::ostream& stream) override;

    // Opened and neither finished nor aborted.
    bool IsOpen() const { return m_open; }

    RGBQUAD palette[256] = {};
    GifPaletteSource paletteSource;
    // Threads that map and compress frames (0: one per core); with 1 each frame is mapped,
    // compressed and written inside WriteBitmap. The file is the same either way.
    int mapThreads = 0;

    // The time at which an output frame starts, in hundredths of a second (rounded).
    static int64_t Centiseconds(float fps, int64_t outputIndex);

private:
    // A frame on its way to the file: its output place, and once mapped its compressed image
    // data and top left palette index.
    struct MappedPage {
        std::unique_ptr<uint8_t[]> pixels;  // a copy of the frame's bits until it is mapped
        std::string imageData;
        int topLeft = 0;
        int index = 0;
        int repeat = 1;
    };

    // Maps the frame's bits (24 bits, or 32 with alpha, which below the threshold makes the
    // page transparent; rows bottom-up, pitch bytes apart) onto the palette and compresses its
    // page into target: Ok or NoMemory. Safe on any thread.
    static int MapAndCompress(const uint8_t* bits, int width, int height, size_t pitch,
                              const GifPaletteMap& map, bool alpha, int threshold,
                              MappedPage& target);
    // Writes the pages of output frames [index, index + repeat).
    int AppendFrame(const MappedPage& page);
    // Writes mapped frames in output order: all of them when wait is set, else those done so
    // far. The first failure sticks and is answered from then on.
    int AppendMappedFrames(bool wait);
    int AppendMapped(StillEncoder::Result& result);

    // keep: the page stays on screen under the next one (a long hold goes on).
    int AppendPage(int pageWidth, int pageHeight, const std::string& imageData, int64_t delay,
                   bool keep);

    bool m_open = false;
    bool m_havePalette = false;
    float m_fps = 15.0f;
    int m_loop = 0;
    int m_threshold = 128;
    int m_pages = 0;
    int m_failure = 0;
    std::shared_ptr<const GifPaletteMap> m_paletteMap;  // once the palette is known
    std::unique_ptr<StillEncoder> m_mapper;
    // Copies of frames already mapped, reused for the next ones: fresh memory for every frame
    // costs more than copying into it.
    std::vector<std::unique_ptr<uint8_t[]>>
        m_spareFrames;  // while frames are mapped on helper threads
};

// Fills the palette stack from the sides and quantises it (255 colours with alpha, else
// 256): 0; 1 when the stack cannot be made; -2 when keepGoing answers false, which it is
// asked before each band and before the quantiser runs.
int ComputeGifPalette(const std::vector<GifPaletteSide>& sides, int width, int height, bool alpha,
                      RGBQUAD (&palette)[256], const std::function<bool()>& keepGoing = {});
