#pragma once

#include <FreeImage.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Colours mapped onto a fixed palette exactly as the image library's neural-net quantiser maps
// them when it is handed the whole palette: the entry nearest by the sum of the channel
// differences, a tie going to the entry its search (outwards from the green value, over the
// entries ordered by green) meets first. Answers depend on the colour alone: they are kept
// for the whole render (the frames of one animation share most of their colours), and any
// thread may map any frame.
class GifPaletteMap {
public:
    // The first colours entries of palette (2 to 256).
    GifPaletteMap(const RGBQUAD* palette, int colours);

    uint8_t Nearest(int red, int green, int blue) const;

    // The bitmap's pixels (24 or 32 bits) as palette indices, top row first; with
    // transparentBelow above 0 (32 bits only) a pixel of less alpha takes transparentIndex.
    std::vector<uint8_t> Map(FIBITMAP* bitmap, int transparentBelow = 0,
                             uint8_t transparentIndex = 0) const;
    // The same for pixels laid out as the library lays them out: rows bottom-up from bits,
    // pitch bytes apart, bytesPerPixel 3 or 4.
    std::vector<uint8_t> Map(const uint8_t* bits, int width, int height, size_t pitch,
                             int bytesPerPixel, int transparentBelow = 0,
                             uint8_t transparentIndex = 0) const;

private:
    struct Entry {
        int blue, green, red, index;
    };
    std::vector<Entry> m_entries;    // ordered by green as the library orders them
    std::array<int, 256> m_start{};  // per green value, where the search starts
    static constexpr uint32_t ColourCount = 1u << 24;
    static constexpr uint16_t Known = 0x100;
    // Per 0xRRGGBB colour: 0 until it is first met, then Known | its index.
    std::unique_ptr<std::atomic<uint16_t>[]> m_known;
};
