#include "render/encoding/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr int MinCodeSize = 8;
constexpr uint32_t ClearCode = 1u << MinCodeSize;
constexpr uint32_t EndCode = ClearCode + 1;
constexpr uint32_t FirstFreeCode = EndCode + 1;
// Codes are at most 12 bits; the table starts over once it holds the last of them.
constexpr uint32_t CodeLimit = 4096;
constexpr size_t SubBlockBytes = 255;

void PutWord(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The string table: (prefix code, next index) to the code of that string, in an open hash of
// twice as many slots as codes, so that starting over clears only a few kilobytes.
class StringTable {
public:
    StringTable() { Clear(); }
    void Clear() { m_slots.fill(0); }

    // The code of the string, or 0 when the table does not hold it.
    uint32_t Find(uint32_t key) const {
        for (uint32_t slot = Slot(key);; slot = (slot + 1) & Mask) {
            const uint32_t entry = m_slots[slot];
            if (entry == 0) return 0;
            if (entry >> 12 == key) return entry & 0xFFF;
        }
    }
    void Add(uint32_t key, uint32_t code) {
        uint32_t slot = Slot(key);
        while (m_slots[slot] != 0) slot = (slot + 1) & Mask;
        m_slots[slot] = key << 12 | code;
    }

private:
    static constexpr uint32_t Bits = 13;
    static constexpr uint32_t Mask = (1u << Bits) - 1;
    static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - Bits); }
    // key (20 bits) above code (12 bits); no code is 0, so 0 marks a free slot.
    std::array<uint32_t, 1u << Bits> m_slots;
};

// Codes packed from the lowest bit up, as GIF wants them.
class CodeWriter {
public:
    explicit CodeWriter(std::string& out) : m_out(out) {}
    void Put(uint32_t code, int size) {
        m_bits |= uint64_t{code} << m_count;
        m_count += size;
        while (m_count >= 8) {
            m_out.push_back(static_cast<char>(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    void Flush() {
        if (m_count > 0) m_out.push_back(static_cast<char>(m_bits & 0xFF));
        m_bits = 0;
        m_count = 0;
    }

private:
    std::string& m_out;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// The library's compressor: a clear code first; a new code for every string not yet in the
// table, the code size growing once the new code reaches it; when the last 12-bit code has
// been made, a clear code at 12 bits and a fresh table.
std::string CompressIndices(const uint8_t* top, int width, int height, ptrdiff_t stride) {
    std::string codes;
    codes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) / 2 + 16);
    CodeWriter writer(codes);
    auto table = std::make_unique<StringTable>();
    int codeSize = MinCodeSize + 1;
    uint32_t next = FirstFreeCode;
    writer.Put(ClearCode, codeSize);
    uint32_t prefix = top[0];
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = top + stride * y;
        for (int x = y == 0 ? 1 : 0; x < width; ++x) {
            const uint32_t index = row[x];
            const uint32_t key = prefix << 8 | index;
            if (const uint32_t code = table->Find(key); code != 0) {
                prefix = code;
                continue;
            }
            writer.Put(prefix, codeSize);
            table->Add(key, next);
            if (next == (1u << codeSize)) ++codeSize;
            if (++next == CodeLimit) {
                writer.Put(ClearCode, codeSize);
                table->Clear();
                next = FirstFreeCode;
                codeSize = MinCodeSize + 1;
            }
            prefix = index;
        }
    }
    writer.Put(prefix, codeSize);
    writer.Put(EndCode, codeSize);
    writer.Flush();
    return codes;
}

}  // namespace

std::string GifFileStart(int width, int height, const RGBQUAD (&palette)[256], int32_t loop) {
    std::string out = "GIF89a";
    PutWord(out, width);
    PutWord(out, height);
    // A global palette of 256 colours, 8 bits of colour resolution, background index 0 and
    // no aspect ratio.
    out.append("\xF7\x00\x00", 3);
    for (const RGBQUAD& colour : palette) {
        out.push_back(static_cast<char>(colour.rgbRed));
        out.push_back(static_cast<char>(colour.rgbGreen));
        out.push_back(static_cast<char>(colour.rgbBlue));
    }
    if (loop != 1) {
        // The extension counts repeats after the first showing, in 16 bits.
        int32_t repeats = loop;
        if (repeats > 1) --repeats;
        if (repeats > 0xFFFF) repeats = 0xFFFF;
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        PutWord(out, repeats);
        out.push_back('\0');
    }
    return out;
}

std::string GifPageStart(int width, int height, int delay, bool keep, int transparentIndex) {
    constexpr int LeaveInPlace = 1;
    constexpr int RestoreBackground = 2;
    std::string out("\x21\xF9\x04", 3);
    out.push_back(static_cast<char>((keep ? LeaveInPlace : RestoreBackground) << 2 |
                                    (transparentIndex >= 0 ? 1 : 0)));
    PutWord(out, delay);
    out.push_back(static_cast<char>(transparentIndex >= 0 ? transparentIndex : 0));
    out.push_back('\0');
    out.push_back(',');
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    out.push_back('\0');
    return out;
}

std::string GifImageData(const uint8_t* top, int width, int height, ptrdiff_t stride) {
    const std::string codes = CompressIndices(top, width, height, stride);
    std::string out;
    out.reserve(codes.size() + codes.size() / SubBlockBytes + 3);
    out.push_back(static_cast<char>(MinCodeSize));
    for (size_t at = 0; at < codes.size(); at += SubBlockBytes) {
        const size_t length = std::min(SubBlockBytes, codes.size() - at);
        out.push_back(static_cast<char>(length));
        out.append(codes, at, length);
    }
    out.push_back('\0');
    return out;
}

std::string GifImageData(FIBITMAP* page) {
    const int width = static_cast<int>(FreeImage_GetWidth(page));
    const int height = static_cast<int>(FreeImage_GetHeight(page));
    const uint8_t* top = FreeImage_GetScanLine(page, height - 1);
    return GifImageData(top, width, height, -static_cast<ptrdiff_t>(FreeImage_GetPitch(page)));
}
