/*
 * Finds a picture's width and height from its file without decoding the pixels. For formats whose
 * reader can load without pixels, ReadPictureHeader rewinds the file and lets the image library
 * read only the header, taking the sample type and depth from it as well. For the rest, it reads
 * up to the first 64 KiB into a Head and parses the format's own size fields there. Head reads
 * return zero past the bytes it holds, and Has tells a parser whether a field lies within them.
 * The file position is left wherever the read ended.
 */
#include "engine/pictures/picture_header.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/freeimage_stdio.h"

namespace {

// The first bytes of the file; the header fields below all lie within them.
constexpr size_t HeadBytes = 64 * 1024;

class Head {
public:
    // A failed seek empties the buffer, so fread asks for zero bytes and Head stays empty.
    // Otherwise it keeps as many bytes as fread returned, fewer for a small file.
    explicit Head(std::FILE* file) : m_bytes(HeadBytes) {
        if (std::fseek(file, 0, SEEK_SET) != 0) m_bytes.clear();
        m_bytes.resize(std::fread(m_bytes.data(), 1, m_bytes.size(), file));
    }
    size_t size() const { return m_bytes.size(); }
    // Tests count against size - at only after at <= size, so at + count is never formed and
    // cannot overflow. Has(10, 4) on 12 bytes is false because 4 > 2.
    bool Has(size_t at, size_t count) const { return at <= size() && count <= size() - at; }
    // Zero past the end, so Le and Be on a short head give a partial value instead of reading
    // outside the buffer.
    unsigned Byte(size_t at) const { return at < size() ? m_bytes[at] : 0; }
    // Least significant byte first: bytes 0x20 0x01 give 0x0120 = 288.
    uint32_t Le(size_t at, int count) const {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | Byte(at + static_cast<size_t>(i));
        return value;
    }
    uint32_t Be(size_t at, int count) const {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | Byte(at + static_cast<size_t>(i));
        return value;
    }
    bool Starts(size_t at, std::string_view text) const {
        return Has(at, text.size()) &&
               std::memcmp(m_bytes.data() + at, text.data(), text.size()) == 0;
    }
    std::string_view Text() const {
        return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
    }

private:
    std::vector<unsigned char> m_bytes;
};

// GIF: the first image's descriptor is what the reader allocates; the logical screen when the
// descriptor lies beyond the bytes read.
bool GifSize(const Head& head, long long& width, long long& height) {
    // Needs the 13-byte screen descriptor. The screen sizes at bytes 6 and 8 stand unless an image
    // descriptor is found.
    if (!head.Starts(0, "GIF8") || !head.Has(0, 13)) return false;
    width = head.Le(6, 2);
    height = head.Le(8, 2);
    const unsigned flags = head.Byte(10);
    size_t at = 13;
    // Bit 0x80 marks a global colour table of 3 << ((flags & 7) + 1) bytes: a size field of 7
    // gives 3 << 8 = 768.
    if (flags & 0x80) at += size_t{3} << ((flags & 7) + 1);
    while (head.Has(at, 1)) {
        const unsigned block = head.Byte(at);
        if (block == 0x2C) {
            if (!head.Has(at, 10)) break;
            // The image descriptor's width and height follow its left and top fields, at offsets 5
            // and 7.
            width = head.Le(at + 5, 2);
            height = head.Le(at + 7, 2);
            break;
        }
        // Only extension blocks are walked past. Any other byte ends the walk, and the screen size
        // is kept.
        if (block != 0x21) break;
        // Skips the introducer and the label, then each sub-block as its length byte plus that
        // many bytes, until a zero-length one.
        at += 2;
        while (head.Has(at, 1) && head.Byte(at) != 0) at += head.Byte(at) + 1;
        ++at;
    }
    // True whenever the screen descriptor was present, even if no image descriptor was reached.
    return true;
}

// WBMP: a type field and a fixed header byte (with extension bytes when its top bit is set),
// then width and height as multi-byte integers of 7 bits each.
bool WbmpSize(const Head& head, long long& width, long long& height) {
    size_t at = 0;
    // Reads up to five bytes of 7 bits each, highest first, and a byte with its top bit clear ends
    // the number: 0x81 0x00 gives 128. Running out of bytes, or five bytes all with the top bit
    // set, fails.
    auto multiByte = [&](long long& value) {
        value = 0;
        for (int i = 0; i < 5; ++i) {
            if (!head.Has(at, 1)) return false;
            const unsigned byte = head.Byte(at++);
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    };
    long long type = 0;
    if (!multiByte(type) || type != 0 || !head.Has(at, 1)) return false;
    const unsigned fixed = head.Byte(at++);
    // When the fixed byte's top bit is set, the extension bytes that follow are skipped up to and
    // including the first one with its top bit clear.
    if (fixed & 0x80) {
        while (head.Has(at, 1) && (head.Byte(at) & 0x80)) ++at;
        ++at;
    }
    return multiByte(width) && multiByte(height);
}

// IFF: the BMHD chunk of an ILBM or PBM form.
bool IffSize(const Head& head, long long& width, long long& height) {
    if (!head.Starts(0, "FORM")) return false;
    // Chunks start after the FORM id, its length and the form type.
    size_t at = 12;
    while (head.Has(at, 8)) {
        const uint32_t length = head.Be(at + 4, 4);
        if (head.Starts(at, "BMHD")) {
            if (!head.Has(at + 8, 4)) return false;
            // Only the first two big-endian words of BMHD are read, so only 4 bytes of it need to
            // be present.
            width = head.Be(at + 8, 2);
            height = head.Be(at + 10, 2);
            return true;
        }
        // An odd length is followed by a pad byte. A length running past the head ends the loop
        // through Has.
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    return false;
}

// XBM: "#define name_width N" and "#define name_height N".
bool XbmSize(const Head& head, long long& width, long long& height) {
    const std::string_view text = head.Text();
    // Reads the digits after the first occurrence of key, past spaces and tabs: "#define cut_width
    // 32" gives 32. Growth stops once the value reaches 2^40, so a long run of digits cannot
    // overflow long long, and the rest are left unread.
    auto number = [&](std::string_view key, long long& value) {
        const size_t found = text.find(key);
        if (found == std::string_view::npos) return false;
        size_t at = found + key.size();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
        value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
               value < (1LL << 40))
            value = value * 10 + (text[at++] - '0');
        return true;
    };
    return number("_width", width) && number("_height", height);
}

// JPEG 2000 code stream: the image area of the SIZ marker segment.
bool J2kSize(const Head& head, size_t at, long long& width, long long& height) {
    // The marker reads give zero past the end, so a short head fails them before Has is asked.
    if (head.Be(at, 2) != 0xFF4F || head.Be(at + 2, 2) != 0xFF51 || !head.Has(at, 24)) return false;
    // Grid size less its offset, computed in long long, so an offset above the size gives a
    // negative width instead of a wrapped unsigned one.
    width = static_cast<long long>(head.Be(at + 8, 4)) - head.Be(at + 16, 4);
    height = static_cast<long long>(head.Be(at + 12, 4)) - head.Be(at + 20, 4);
    return true;
}

// JP2: the image header box.
bool Jp2Size(const Head& head, long long& width, long long& height) {
    // The first "ihdr" anywhere in the head. Height comes before width in that box.
    const size_t found = head.Text().find("ihdr");
    if (found == std::string_view::npos || !head.Has(found, 12)) return false;
    height = head.Be(found + 4, 4);
    width = head.Be(found + 8, 4);
    return true;
}

bool HeaderFieldsSize(FREE_IMAGE_FORMAT format, const Head& head, long long& width,
                      long long& height) {
    switch (format) {
        case FIF_GIF:
            return GifSize(head, width, height);
        case FIF_SGI:
            // The first two bytes must be 474, as the SGI fixture writes them. Width and height
            // are big-endian words at bytes 6 and 8.
            if (head.Be(0, 2) != 474 || !head.Has(0, 10)) return false;
            width = head.Be(6, 2);
            height = head.Be(8, 2);
            return true;
        case FIF_DDS:
            // Height at byte 12 comes before width at byte 16, both little-endian.
            if (!head.Starts(0, "DDS ") || !head.Has(0, 20)) return false;
            height = head.Le(12, 4);
            width = head.Le(16, 4);
            return true;
        case FIF_MNG:
            // MHDR's type at byte 12 follows the 8-byte signature and the chunk length, and width
            // and height are its first two words.
            if (!head.Starts(12, "MHDR") || !head.Has(0, 24)) return false;
            width = head.Be(16, 4);
            height = head.Be(20, 4);
            return true;
        case FIF_WBMP:
            return WbmpSize(head, width, height);
        case FIF_IFF:
            return IffSize(head, width, height);
        case FIF_XBM:
            return XbmSize(head, width, height);
        case FIF_J2K:
            return J2kSize(head, 0, width, height);
        case FIF_JP2:
            return Jp2Size(head, width, height);
        case FIF_PICT: {
            // The picture frame follows a 512-byte application header and the size word.
            if (!head.Has(512, 10)) return false;
            // The fields are read as signed 16-bit values, so coordinates below zero still
            // subtract correctly: top -10 and bottom 90 give a height of 100.
            const auto field = [&](size_t at) {
                return static_cast<long long>(static_cast<int16_t>(head.Be(at, 2)));
            };
            height = field(518) - field(514);
            width = field(520) - field(516);
            return true;
        }
        case FIF_KOALA:
            // Fixed and not read from the file, so even an empty file gives 320 x 200.
            width = 320;
            height = 200;
            return true;
        default:
            // Formats not listed here get no size unless they can load without pixels.
            return false;
    }
}

}  // namespace

bool ReadPictureHeader(FREE_IMAGE_FORMAT format, std::FILE* file, int flags,
                       PictureHeader& header) {
    // Cleared first. A parser that fails part-way may still have set width or height.
    header = PictureHeader{};
    if (FreeImage_FIFSupportsNoPixels(format)) {
        if (std::fseek(file, 0, SEEK_SET) != 0) return false;
        FreeImageIO io = StdioFreeImageIO();
        const BitmapHandle read(
            FreeImage_LoadFromHandle(format, &io, file, flags | FIF_LOAD_NOPIXELS));
        if (!read) return false;
        header.width = FreeImage_GetWidth(read.get());
        header.height = FreeImage_GetHeight(read.get());
        header.type = FreeImage_GetImageType(read.get());
        header.bpp = FreeImage_GetBPP(read.get());
        return true;
    }
    // Only width and height come from the header fields; type and bpp keep PictureHeader's
    // defaults.
    return HeaderFieldsSize(format, Head(file), header.width, header.height);
}
