/*
 * Classifies an open PSD or PSB file as Sound, CutShort or Damaged without decoding pixels. A
 * Cursor measures the file once and tracks its own offset, so every read and skip past the end is
 * refused. CheckPsdFile reads the 26-byte header, skips the colour mode, resources and layer
 * sections by their length fields (walking resource blocks with ResourcesFit), then checks the
 * merged image rows. A length that runs past the file gives CutShort, while a value the format
 * cannot hold gives Damaged.
 */
#include "engine/pictures/psd_check.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t HeaderBytes = 26;
constexpr char Signature[] = "8BPS";
constexpr unsigned MaxChannels = 56;
constexpr uint64_t MaxPsdSide = 30000;
constexpr uint64_t MaxPsbSide = 300000;
constexpr unsigned PsbVersion = 2;
constexpr unsigned RawRows = 0;
constexpr unsigned RunLengthRows = 1;

// Reads forward through the file, never past its end.
class Cursor {
public:
    explicit Cursor(std::FILE* file) : m_file(file) {
        if (fseeko(file, 0, SEEK_END) == 0) m_size = static_cast<uint64_t>(ftello(file));
        // If seeking back to the start fails, the size becomes 0, so every later Read or Skip of a
        // nonzero count fails.
        if (fseeko(file, 0, SEEK_SET) != 0) m_size = 0;
    }
    uint64_t Left() const { return m_size - m_at; }
    bool Read(unsigned char* out, size_t count) {
        if (count > Left() || std::fread(out, 1, count, m_file) != count) return false;
        m_at += count;
        return true;
    }
    // A big-endian number of count bytes (at most 8).
    bool Number(size_t count, uint64_t& value) {
        unsigned char bytes[8];
        if (!Read(bytes, count)) return false;
        value = BigEndianNumber(bytes, count);
        return true;
    }
    bool Skip(uint64_t count) {
        // Seeks to the absolute offset m_at + count, so m_at must match the stream position; the
        // bound is checked first.
        if (count > Left() || fseeko(m_file, static_cast<off_t>(m_at + count), SEEK_SET) != 0)
            return false;
        m_at += count;
        return true;
    }

private:
    std::FILE* m_file;
    uint64_t m_size = 0;
    uint64_t m_at = 0;
};

// Each resource block (signature, id, padded name, padded data) lies inside the section.
bool ResourcesFit(Cursor& cursor, uint64_t length) {
    while (length > 0) {
        unsigned char head[7];
        if (length < sizeof head || !cursor.Read(head, sizeof head)) return false;
        // Example: a length byte of 3 gives (3+2)&~1 = 4, that byte plus three name bytes; 0 gives
        // 2, the byte plus one pad. Only name - 1 is skipped because head already holds the length
        // byte.
        const uint64_t name = (head[6] + 2u) & ~1u;  // the length byte and the name, made even
        uint64_t size = 0;
        if (length - sizeof head < name - 1 + 4 || !cursor.Skip(name - 1) ||
            !cursor.Number(4, size))
            return false;
        size += size & 1;
        const uint64_t block = sizeof head + name - 1 + 4 + size;
        // length reaches exactly 0 only when the blocks fill the section; a block overrunning it
        // fails.
        if (block > length || !cursor.Skip(size)) return false;
        length -= block;
    }
    return true;
}

// The PackBits runs of one row give no more than the row's bytes and stay within its data.
bool RowRunsFit(const std::vector<unsigned char>& data, uint64_t rowBytes) {
    uint64_t produced = 0;
    size_t at = 0;
    while (at < data.size()) {
        const unsigned code = data[at++];
        // Codes 0–127 copy code+1 literal bytes (0x7F gives 128), codes 129–255 repeat the next
        // byte 257-code times (0xFE gives 3), and 128 consumes and produces nothing.
        if (code < 128) {
            const size_t literal = code + 1;
            if (literal > data.size() - at) return false;
            at += literal;
            produced += literal;
        } else if (code > 128) {
            if (at >= data.size()) return false;
            ++at;
            produced += 257 - code;
        }
        if (produced > rowBytes) return false;
    }
    return true;
}

PictureFileCheck RunLengthRowsCheck(Cursor& cursor, uint64_t rows, uint64_t rowBytes,
                                    size_t countBytes) {
    // Checking that the count table fits before allocating it keeps the vector no larger than the
    // file allows.
    if (rows > cursor.Left() / countBytes) return PictureFileCheck::CutShort;
    std::vector<uint64_t> counts(rows);
    uint64_t total = 0;
    for (uint64_t& count : counts) {
        if (!cursor.Number(countBytes, count)) return PictureFileCheck::CutShort;
        total += count;
    }
    // All row data must be present before any row is decoded, so a truncated file is CutShort even
    // if an earlier row is malformed.
    if (total > cursor.Left()) return PictureFileCheck::CutShort;
    std::vector<unsigned char> row;
    for (const uint64_t count : counts) {
        row.resize(count);
        if (!cursor.Read(row.data(), row.size())) return PictureFileCheck::CutShort;
        if (!RowRunsFit(row, rowBytes)) return PictureFileCheck::Damaged;
    }
    return PictureFileCheck::Sound;
}

}  // namespace

PictureFileCheck CheckPsdFile(std::FILE* file) {
    Cursor cursor(file);
    unsigned char header[HeaderBytes];
    // A file shorter than the header is read as far as it goes so the signature can still be
    // compared; an empty file compares zero bytes and ends CutShort.
    const size_t present = static_cast<size_t>(std::min<uint64_t>(cursor.Left(), HeaderBytes));
    if (!cursor.Read(header, present)) return PictureFileCheck::Damaged;
    // A file shorter than the signature is cut short only when what it holds begins one.
    if (std::memcmp(header, Signature, std::min(present, sizeof Signature - 1)) != 0)
        return PictureFileCheck::Damaged;
    if (present < HeaderBytes) return PictureFileCheck::CutShort;
    const uint64_t version = BigEndianNumber(header + 4, 2);
    const uint64_t channels = BigEndianNumber(header + 12, 2);
    const uint64_t height = BigEndianNumber(header + 14, 4);
    const uint64_t width = BigEndianNumber(header + 18, 4);
    const uint64_t depth = BigEndianNumber(header + 22, 2);
    const uint64_t maxSide = version == PsbVersion ? MaxPsbSide : MaxPsdSide;
    if ((version != 1 && version != PsbVersion) || channels < 1 || channels > MaxChannels ||
        height < 1 || height > maxSide || width < 1 || width > maxSide ||
        (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        return PictureFileCheck::Damaged;

    uint64_t colourModeLength = 0;
    uint64_t resourcesLength = 0;
    if (!cursor.Number(4, colourModeLength) || !cursor.Skip(colourModeLength) ||
        !cursor.Number(4, resourcesLength) || resourcesLength > cursor.Left())
        return PictureFileCheck::CutShort;
    // resourcesLength was checked against Left above, so a section claiming past the file is
    // CutShort, while blocks that do not fill a section lying within the file are Damaged.
    if (!ResourcesFit(cursor, resourcesLength)) return PictureFileCheck::Damaged;
    uint64_t layersLength = 0;
    uint64_t compression = 0;
    // In PSB (version 2) the layer length field is 8 bytes and each row count 4; in PSD they are 4
    // and 2.
    if (!cursor.Number(version == PsbVersion ? 8 : 4, layersLength) || !cursor.Skip(layersLength) ||
        !cursor.Number(2, compression))
        return PictureFileCheck::CutShort;

    const uint64_t rows = channels * height;
    // Depth 1 packs eight pixels per byte, so width 20 gives 3. Otherwise, width 40 at depth 16
    // gives 80.
    const uint64_t rowBytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
    switch (compression) {
        case RawRows:
            // Dividing avoids overflowing rows × rowBytes; rows is at least 1 because channels and
            // height are. Bytes past the image are allowed.
            return rowBytes > cursor.Left() / rows ? PictureFileCheck::CutShort
                                                   : PictureFileCheck::Sound;
        case RunLengthRows:
            return RunLengthRowsCheck(cursor, rows, rowBytes, version == PsbVersion ? 4 : 2);
        default:
            return PictureFileCheck::Damaged;
    }
}
