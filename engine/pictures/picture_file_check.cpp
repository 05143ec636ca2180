#include "engine/pictures/picture_file_check.h"

#include <sys/types.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/pictures/psd_check.h"

namespace {

// Larger XBM files are not read whole for the check; no real one comes near.
constexpr uint64_t MaxXbmBytes = uint64_t{64} << 20;

uint64_t FileSize(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool ReadAt(std::FILE* file, uint64_t at, unsigned char* out, size_t count) {
    return fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 &&
           std::fread(out, 1, count, file) == count;
}

// IFF: the reader walks the FORM's chunks until the picture body and stops only when their
// lengths add up to the FORM's own, so each chunk up to the body must lie within the FORM,
// and the FORM within the file.
PictureFileCheck CheckIffFile(std::FILE* file) {
    const uint64_t size = FileSize(file);
    unsigned char head[12];
    if (!ReadAt(file, 0, head, sizeof head)) return PictureFileCheck::CutShort;
    const uint64_t formEnd = uint64_t{8} + BigEndianNumber(head + 4, 4);
    if (formEnd > size) return PictureFileCheck::CutShort;
    for (uint64_t at = sizeof head; at + 8 <= formEnd;) {
        unsigned char chunk[8];
        if (!ReadAt(file, at, chunk, sizeof chunk)) return PictureFileCheck::CutShort;
        const uint64_t length = BigEndianNumber(chunk + 4, 4);
        const uint64_t end = at + 8 + length;
        if (end > formEnd) return PictureFileCheck::Damaged;
        if (std::string_view(reinterpret_cast<const char*>(chunk), 4) == "BODY")
            return PictureFileCheck::Sound;
        at = end + (length & 1);
    }
    return PictureFileCheck::Damaged;
}

// A number after the first occurrence of key, as "#define name_width 16" gives it.
bool NumberAfter(std::string_view text, std::string_view key, uint64_t& value) {
    size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    at = text.find_first_not_of(" \t", at + key.size());
    if (at == std::string_view::npos) return false;
    return std::from_chars(text.data() + at, text.data() + text.size(), value).ec == std::errc{};
}

// XBM: the reader looks for the hexadecimal values of every row and reads on past the file's
// end until it finds them, so they must all be there, and the array closed.
PictureFileCheck CheckXbmFile(std::FILE* file) {
    const uint64_t size = FileSize(file);
    if (size > MaxXbmBytes) return PictureFileCheck::Damaged;
    std::string text(size, '\0');
    if (!ReadAt(file, 0, reinterpret_cast<unsigned char*>(text.data()), text.size()))
        return PictureFileCheck::CutShort;
    uint64_t width = 0;
    uint64_t height = 0;
    const size_t open = text.find('{');
    if (!NumberAfter(text, "_width", width) || !NumberAfter(text, "_height", height) ||
        width == 0 || height == 0 || open == std::string::npos)
        return PictureFileCheck::Damaged;
    const bool shorts = text.rfind("short", open) != std::string::npos;
    const uint64_t bytes = (width + 7) / 8 * height;
    const uint64_t needed = shorts ? (bytes + 1) / 2 : bytes;
    uint64_t values = 0;
    for (size_t at = text.find('x', open); at != std::string::npos && values < needed;
         at = text.find('x', at + 1))
        ++values;
    if (values < needed || text.find('}', open) == std::string::npos)
        return PictureFileCheck::CutShort;
    return PictureFileCheck::Sound;
}

}  // namespace

PictureFileCheck CheckPictureFile(FREE_IMAGE_FORMAT format, std::FILE* file) {
    switch (format) {
        case FIF_PSD:
            return CheckPsdFile(file);
        case FIF_IFF:
            return CheckIffFile(file);
        case FIF_XBM:
            return CheckXbmFile(file);
        default:
            return PictureFileCheck::Sound;
    }
}

uint64_t BigEndianNumber(const unsigned char* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}
