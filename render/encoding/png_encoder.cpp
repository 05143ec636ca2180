#include "render/encoding/png_encoder.h"

#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>

#include "render/encoding/large_buffer.h"
#include "render/encoding/pixel_shuffle.h"
#include "render/encoding/png_deflate.h"
#include "render/encoding/png_filter.h"

namespace {

// libpng hands zlib's output on in pieces of its default buffer size, one IDAT each.
constexpr size_t IdatLength = 8192;
// At most this much image data, libpng narrows zlib's window, which changes the stream.
constexpr uint64_t NarrowWindowLimit = 16384;
// libpng's default limit on each side; it refuses larger images.
constexpr uint32_t LibrarySideLimit = 1000000;

constexpr uint8_t ColourTypeRgb = 2;
constexpr uint8_t ColourTypeRgba = 6;

template <typename Bytes>
void PutBigEndian(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendChunk(LargeBytes& file, const char (&type)[5], const uint8_t* data, size_t size) {
    PutBigEndian(file, static_cast<uint32_t>(size));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data, data + size);
    const uLong crc = crc32(0, file.data() + start, static_cast<uInt>(4 + size));
    PutBigEndian(file, static_cast<uint32_t>(crc));
}

void AppendChunk(LargeBytes& file, const char (&type)[5], const std::vector<uint8_t>& data) {
    AppendChunk(file, type, data.data(), data.size());
}

unsigned Channels(bool alpha) {
    return alpha ? 4 : 3;
}

uint64_t FilteredSize(FIBITMAP* bitmap, bool alpha) {
    return (uint64_t{FreeImage_GetWidth(bitmap)} * Channels(alpha) + 1) *
           FreeImage_GetHeight(bitmap);
}

// The image data as the library filters it, into `filtered`: rows top first,
// red-green-blue(-alpha), each led by its filter type.
void FilterRows(FIBITMAP* bitmap, bool alpha, LargeBytes& filtered) {
    const uint32_t width = FreeImage_GetWidth(bitmap);
    const uint32_t height = FreeImage_GetHeight(bitmap);
    const unsigned channels = Channels(alpha);
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    // The image library asks for None, Sub and Paeth only; the alpha path keeps libpng's
    // default of all five.
    const unsigned asked =
        alpha ? PngFilterNone | PngFilterSub | PngFilterUp | PngFilterAverage | PngFilterPaeth
              : PngFilterNone | PngFilterSub | PngFilterPaeth;
    const unsigned allowed = PngFiltersFor(asked, width, height);
    const PixelShuffle order = PngOrderShuffle(channels);

    // Each row buffer starts with one pixel of zeros, the left neighbour of the first pixel.
    std::vector<uint8_t> current(channels + rowBytes, 0), above(channels + rowBytes, 0);
    filtered.resize(FilteredSize(bitmap, alpha));
    for (uint32_t k = 0; k < height; ++k) {
        ShufflePixels(FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - k)),
                      current.data() + channels, width, order);
        FilterPngRow(current.data() + channels, above.data() + channels, rowBytes, channels,
                     allowed, filtered.data() + k * (rowBytes + 1));
        current.swap(above);
    }
}

}  // namespace

bool PngEncoderCovers(FIBITMAP* bitmap, bool alpha) {
    if (bitmap == nullptr || FreeImage_GetImageType(bitmap) != FIT_BITMAP ||
        FreeImage_GetBPP(bitmap) != Channels(alpha) * 8 || !FreeImage_HasPixels(bitmap))
        return false;
    const uint32_t width = FreeImage_GetWidth(bitmap);
    const uint32_t height = FreeImage_GetHeight(bitmap);
    if (width == 0 || height == 0 || width > LibrarySideLimit || height > LibrarySideLimit)
        return false;
    if (FilteredSize(bitmap, alpha) <= NarrowWindowLimit) return false;
    if (alpha) return true;
    // What else the image library would write into the file.
    return FreeImage_GetICCProfile(bitmap)->size == 0 && !FreeImage_HasBackgroundColor(bitmap) &&
           FreeImage_GetTransparencyCount(bitmap) == 0 &&
           FreeImage_GetMetadataCount(FIMD_COMMENTS, bitmap) == 0 &&
           FreeImage_GetMetadataCount(FIMD_XMP, bitmap) == 0;
}

void EncodePng(FIBITMAP* bitmap, bool alpha, LargeBytes& file) {
    // Kept by the thread for its next still: fresh memory of this size would be cleared and
    // faulted in every time, at a cost near that of filtering.
    thread_local LargeBytes filtered, deflated;
    struct GiveBackOutsized {
        ~GiveBackOutsized() {
            GiveBackIfOutsized(filtered);
            GiveBackIfOutsized(deflated);
        }
    } giveBack;
    FilterRows(bitmap, alpha, filtered);
    const size_t streamSize = DeflatePngData(filtered.data(), filtered.size(), deflated);
    const uint8_t* stream = deflated.data();

    file.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    // Room for the largest stream the deflate made room for (the stream lies within it), so
    // that the stills that follow, which grow as a morph fills in, do not move the file to
    // fresh memory each time; pages never written are never faulted in.
    file.reserve(file.size() + 64 + deflated.size() + (deflated.size() / IdatLength + 1) * 12);
    std::vector<uint8_t> header;
    PutBigEndian(header, FreeImage_GetWidth(bitmap));
    PutBigEndian(header, FreeImage_GetHeight(bitmap));
    // 8 bits per sample, deflate, adaptive filtering, not interlaced.
    header.insert(header.end(), {8, alpha ? ColourTypeRgba : ColourTypeRgb, 0, 0, 0});
    AppendChunk(file, "IHDR", header);

    if (alpha) {
        // The simplified libpng writer marks 8-bit data as sRGB, perceptual intent.
        AppendChunk(file, "sRGB", std::vector<uint8_t>{0});
    } else {
        const uint32_t perMetreX = FreeImage_GetDotsPerMeterX(bitmap);
        const uint32_t perMetreY = FreeImage_GetDotsPerMeterY(bitmap);
        if (perMetreX > 0 && perMetreY > 0) {
            std::vector<uint8_t> physical;
            PutBigEndian(physical, perMetreX);
            PutBigEndian(physical, perMetreY);
            physical.push_back(1);  // per metre
            AppendChunk(file, "pHYs", physical);
        }
    }

    for (size_t at = 0; at < streamSize; at += IdatLength)
        AppendChunk(file, "IDAT", stream + at, std::min(IdatLength, streamSize - at));
    AppendChunk(file, "IEND", nullptr, 0);
}
