#include "render/writers/uncompressed_avi_writer.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/enum_int.h"
#include "engine/core/file_failure.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "engine/text/language_table.h"
#include "render/driver/render_driver.h"
#include "render/writers/html_page.h"

namespace {

constexpr int64_t HeaderSize = 232;  // everything up to and including "movi"
constexpr int64_t IndexEntrySize = 16;
// A movie whose chunks all fit in this many bytes is held until Finish and written once, its
// header filled in: a driver that goes back within the cluster it stands in puts the header
// elsewhere (fusefat). A longer movie spans many clusters of any FAT stick, and its header is
// filled in by going back to the first.
constexpr int64_t HeldMovieBytes = int64_t{1} << 20;

class ByteWriter {
public:
    explicit ByteWriter(uint8_t* out) : m_out(out) {}
    void FourCC(const char* code) { Bytes(code, 4); }
    void U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) m_out[m_at++] = static_cast<uint8_t>(value >> (8 * i));
    }
    void U16(uint16_t value) {
        m_out[m_at++] = static_cast<uint8_t>(value);
        m_out[m_at++] = static_cast<uint8_t>(value >> 8);
    }
    void Zeros(size_t count) {
        std::memset(m_out + m_at, 0, count);
        m_at += count;
    }
    size_t Position() const { return m_at; }

private:
    void Bytes(const void* data, size_t count) {
        std::memcpy(m_out + m_at, data, count);
        m_at += count;
    }
    uint8_t* m_out;
    size_t m_at = 0;
};

int64_t FrameBytes(int width, int height, bool alpha) {
    const int64_t bytesPerPixel = alpha ? 4 : 3;
    return ((bytesPerPixel * width + 3) & ~int64_t{3}) * height;
}

// The file Finish writes for `written` frames of frameBytes and `entries` index entries.
int64_t AviLength(int64_t frameBytes, int64_t written, int64_t entries) {
    return HeaderSize + written * (8 + frameBytes) + 8 + IndexEntrySize * entries;
}

}  // namespace

UncompressedAviFit CheckUncompressedAviFit(const Layout& layout, int64_t limit) {
    const OutputSettings& settings = layout.settings;
    const bool alpha = settings.morph_alpha != 0;
    int64_t written = 0;
    int64_t entries = 0;
    for (const auto& morph : layout.morphs) {
        written += GetTransitionFrames(*morph).count;
        entries += MorphFrameSpan(*morph);
    }
    // Both directions add the backward half as index entries pointing at the forward frames.
    if (settings.direction == ToInt(PlayDirection::PlayBoth)) entries *= 2;
    UncompressedAviFit fit;
    fit.limit = limit;
    fit.length = AviLength(FrameBytes(settings.width, settings.height, alpha), written, entries);
    fit.fits = fit.length <= limit;
    if (fit.fits || settings.width <= 0 || settings.height <= 0) return fit;
    // Frames at this size, each rendered and indexed once.
    const int64_t perFrame =
        8 + FrameBytes(settings.width, settings.height, alpha) + IndexEntrySize;
    fit.framesThatFit = std::max<int64_t>(0, (limit - HeaderSize - 8) / perFrame);
    // The widest frame of the same shape for these frames.
    int low = 0;
    int high = settings.width;
    while (low < high) {
        const int width = (low + high + 1) / 2;
        const int height = std::max<int>(
            1, static_cast<int>(static_cast<int64_t>(width) * settings.height / settings.width));
        if (AviLength(FrameBytes(width, height, alpha), written, entries) <= limit)
            low = width;
        else
            high = width - 1;
    }
    fit.widthThatFits = low;
    fit.heightThatFits = low == 0
                             ? 0
                             : std::max<int>(1, static_cast<int>(static_cast<int64_t>(low) *
                                                                 settings.height / settings.width));
    return fit;
}

int UncompressedAviWriter::Fail(int code, const char* reasonKey) {
    SetLastEngineMessage(GetLanguageText(reasonKey));
    // The file is named with the writer's own reason; the system gave none.
    RecordFileFailure(OutputPath(), 0);
    return code;
}

int64_t UncompressedAviWriter::ProjectedLength(int64_t moreChunkBytes, int64_t moreEntries) const {
    const int64_t entries = indexEntries + moreEntries;
    return std::max(m_end, HeaderSize) + moreChunkBytes + 8 + IndexEntrySize * entries;
}

int UncompressedAviWriter::Open() {
    const Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const float fps = layout->settings.fps;
    if (width <= 0 || height <= 0 || !std::isfinite(fps) || fps <= 0.0f) return InvalidParam;

    frameSize = FrameBytes(width, height, alpha);
    if (ProjectedLength(8 + frameSize, 1) > fileSizeLimit)
        return Fail(FileWriteFailed, "_RENDER_AVI_FRAMETOOLARGE");
    const int64_t total = static_cast<int64_t>(frameCount) *
                          (layout->settings.direction == ToInt(PlayDirection::PlayBoth) ? 2 : 1);

    m_header.assign(HeaderSize, 0);
    ByteWriter out(m_header.data());
    out.FourCC("RIFF");
    out.U32(0);  // file length - 8, known at Finish
    out.FourCC("AVI ");
    out.FourCC("LIST");
    out.U32(200);
    out.FourCC("hdrl");
    out.FourCC("avih");
    out.U32(56);
    out.U32(static_cast<uint32_t>(1000000.0f / fps));
    out.U32(0);
    out.U32(0);
    out.U32(0x30);  // has index, must use index
    out.U32(static_cast<uint32_t>(total));
    out.U32(0);
    out.U32(1);
    out.U32(static_cast<uint32_t>(frameSize));
    out.U32(static_cast<uint32_t>(width));
    out.U32(static_cast<uint32_t>(height));
    out.Zeros(16);
    out.FourCC("LIST");
    out.U32(124);
    out.FourCC("strl");
    out.FourCC("strh");
    out.U32(64);
    out.FourCC("vids");
    out.FourCC("DIB ");
    out.U32(0);
    out.U16(0);
    out.U16(0);
    out.U32(0);
    out.U32(100);
    out.U32(static_cast<uint32_t>(fps * 100.0f));
    out.U32(0);
    out.U32(static_cast<uint32_t>(total));
    out.U32(static_cast<uint32_t>(frameSize));
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U32(static_cast<uint32_t>(width));
    out.U32(static_cast<uint32_t>(height));
    out.FourCC("strf");
    out.U32(40);
    out.U32(40);
    out.U32(static_cast<uint32_t>(width));
    out.U32(static_cast<uint32_t>(height));  // positive: rows bottom-up
    out.U16(1);
    out.U16(static_cast<uint16_t>(alpha ? 32 : 24));
    out.U32(0);
    out.U32(static_cast<uint32_t>(frameSize));
    out.Zeros(16);
    out.FourCC("LIST");
    out.U32(0);  // movi list size, known at Finish
    out.FourCC("movi");

    if (const int created = m_outputFile.Create(OutputPath()); created != Ok) return created;
    m_file = m_outputFile.Stream();
    if (!m_file) return FileOpenFailed;
    m_end = HeaderSize;
    m_held = m_header;
    return Ok;
}

bool UncompressedAviWriter::Put(const uint8_t* bytes, int64_t count) {
    if (!m_held.empty() && static_cast<int64_t>(m_held.size()) + count <= HeldMovieBytes) {
        m_held.insert(m_held.end(), bytes, bytes + count);
        return true;
    }
    if (!m_held.empty()) {
        const std::vector<uint8_t> held = std::exchange(m_held, std::vector<uint8_t>());
        if (std::fwrite(held.data(), 1, held.size(), m_file) != held.size()) return false;
    }
    return std::fwrite(bytes, 1, static_cast<size_t>(count), m_file) == static_cast<size_t>(count);
}

int UncompressedAviWriter::WriteBitmap(FIBITMAP* bitmap, int /*index*/, int repeat, bool /*hold*/) {
    if (!m_file || std::ferror(m_file)) return FileWriteFailed;
    if (bitmap == nullptr || repeat < 1 || static_cast<int>(FreeImage_GetWidth(bitmap)) != width ||
        static_cast<int>(FreeImage_GetHeight(bitmap)) != height ||
        static_cast<int>(FreeImage_GetBPP(bitmap)) != (alpha ? 32 : 24) ||
        static_cast<int64_t>(FreeImage_GetPitch(bitmap)) * height != frameSize)
        return InvalidParam;
    if (ProjectedLength(8 + frameSize, repeat) > fileSizeLimit)
        return Fail(FileWriteFailed, "_RENDER_AVI_TOOLARGE");

    uint8_t chunkHeader[8];
    ByteWriter out(chunkHeader);
    out.FourCC("00db");
    out.U32(static_cast<uint32_t>(frameSize));
    // The bitmap's rows are laid out exactly as the chunk wants them: one write per frame.
    if (!Put(chunkHeader, 8) || !Put(FreeImage_GetBits(bitmap), frameSize)) return FileWriteFailed;
    indexRuns.push_back({indexEntries, repeat, m_end});
    indexEntries += repeat;
    m_end += 8 + frameSize;
    return Ok;
}

int UncompressedAviWriter::RepeatFrames(int index, int count) {
    if (index < 0 || index >= indexEntries) return BadIndex;
    if (count < 0) return InvalidParam;
    if (count == 0) return Ok;
    if (ProjectedLength(0, count) > fileSizeLimit)
        return Fail(FileWriteFailed, "_RENDER_AVI_TOOLARGE");
    const auto after =
        std::upper_bound(indexRuns.begin(), indexRuns.end(), int64_t{index},
                         [](int64_t value, const IndexRun& run) { return value < run.first; });
    const int64_t position = (after - 1)->position;
    indexRuns.push_back({indexEntries, count, position});
    indexEntries += count;
    return Ok;
}

int UncompressedAviWriter::Finish() {
    if (!m_file || std::ferror(m_file)) return FileWriteFailed;
    std::FILE* file = m_file;

    const int64_t indexBytes = IndexEntrySize * indexEntries;
    const int64_t length = m_end + 8 + indexBytes;
    // The frame total in both headers is what was actually written, so that a render that
    // ends up with a different count than announced still plays to its end.
    const uint32_t total = static_cast<uint32_t>(indexEntries);
    ByteWriter(m_header.data() + 4).U32(static_cast<uint32_t>(length - 8));
    ByteWriter(m_header.data() + 48).U32(total);
    ByteWriter(m_header.data() + 140).U32(total);
    ByteWriter(m_header.data() + moviPosition - 4).U32(static_cast<uint32_t>(m_end - moviPosition));
    // A movie held until now goes out in one piece, its header already filled in.
    const bool held = !m_held.empty();
    if (held) std::copy(m_header.begin(), m_header.end(), m_held.begin());
    bool written = !held || std::fwrite(m_held.data(), 1, m_held.size(), file) == m_held.size();
    m_held = std::vector<uint8_t>();

    uint8_t indexHeader[8];
    ByteWriter(indexHeader).FourCC("idx1");
    ByteWriter(indexHeader + 4).U32(static_cast<uint32_t>(indexBytes));
    // Right after the last chunk, where the stream stands.
    written = written && std::fwrite(indexHeader, 1, 8, file) == 8;
    // The index of a long hold can be large: it goes out in blocks, asking between them
    // whether the user has cancelled.
    constexpr size_t BlockEntries = 4096;
    std::vector<uint8_t> block(BlockEntries * IndexEntrySize);
    for (const IndexRun& run : indexRuns) {
        int64_t left = run.count;
        while (written && left > 0) {
            const size_t entries = static_cast<size_t>(std::min<int64_t>(left, BlockEntries));
            ByteWriter out(block.data());
            for (size_t i = 0; i < entries; ++i) {
                out.FourCC("00db");
                out.U32(8);  // not a key frame, as stored files have always had it
                out.U32(static_cast<uint32_t>(run.position - moviPosition));
                out.U32(static_cast<uint32_t>(frameSize));
            }
            const size_t bytes = entries * IndexEntrySize;
            written = std::fwrite(block.data(), 1, bytes, file) == bytes;
            left -= static_cast<int64_t>(entries);
            if (written && !KeepGoing(run.first + run.count - left)) return Cancelled;
        }
    }
    // The header as kept, filled in, goes out again whole: nothing of the file is read back.
    written = written && (held || (fseeko(file, 0, SEEK_SET) == 0 &&
                                   std::fwrite(m_header.data(), 1, HeaderSize, file) ==
                                       static_cast<size_t>(HeaderSize)));
    m_file = nullptr;
    const bool completed = m_outputFile.Complete();
    return written && completed ? Ok : FileWriteFailed;
}

void UncompressedAviWriter::Abort() {
    m_file = nullptr;
    m_held = std::vector<uint8_t>();
    DiscardOutputs();
}

void UncompressedAviWriter::WriteHtmlBody(std::ostream& stream) {
    const Layout* layout = CurrentLayout();
    const int loop = layout != nullptr ? layout->settings.loop : 0;
    stream
        << "\t<embed type=\"application/x-mplayer2\" src=\""
        // Relative to the page, which is written beside the movie.
        << HtmlUrlAttribute(baseName + extension) << "\" width=\"" << DecimalText(width)
        << "\" height=\"" << DecimalText(height + 69LL)
        << "\" showcontrols=\"1\" showpositioncontrols=\"0\" showstatusbar=\"1\" autostart=\"1\" "
           "autorewind=\"0\" playcount=\""
        << DecimalText(loop) << "\"></embed><br>\r\n";
}
