/*
 * Reads the two binary layout versions, each holding a single morph, from bytes kept in memory.
 * The data is first bounded by MaxLegacyLayoutFileBytes. A LegacyCursor then walks it in a fixed
 * order: settings header, both sides' bounds, colours and dot style, counts, picture paths, dot
 * positions, optional per-dot delays and optional sets of intermediate positions that become key
 * frames. Reads past the end give zeros instead of failing, so the counts are checked before
 * storage is sized from them. Each entry point starts from a cleared layout with one morph and
 * turns engine failures into result codes.
 */
#include "engine/layout_files/legacy_layout_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/file_handle.h"
#include "engine/core/regular_file.h"
#include "engine/layout_files/layout_file_constants.h"
#include "engine/layout_files/morph_xml.h"
#include "engine/model/dot_caps.h"

namespace {

// Little-endian values from the file's bytes; everything past the end reads as 0.
class LegacyCursor {
public:
    // Only a view is kept; the bytes must outlive the cursor.
    explicit LegacyCursor(std::string_view bytes) : m_bytes(bytes) {}

    // Sign extension goes through int16_t: bytes FF FF give -1 here and 65535 from UInt16.
    int Int16() { return static_cast<int16_t>(static_cast<uint16_t>(Unsigned(2))); }
    int UInt16() { return static_cast<int>(Unsigned(2)); }
    int Int32() { return static_cast<int32_t>(static_cast<uint32_t>(Unsigned(4))); }
    // Skip and Bytes advance even past the end. After that Remaining stays 0 and every value read
    // is 0.
    void Skip(size_t count) { m_position += count; }
    // Up to `count` bytes, fewer when the file ends first.
    std::string_view Bytes(size_t count) {
        const size_t available = Remaining();
        const size_t taken = count < available ? count : available;
        const std::string_view result =
            taken > 0 ? m_bytes.substr(m_position, taken) : std::string_view();
        // Advances by the full count, not by what was taken, so later fields are read at the
        // offsets a complete file would have.
        m_position += count;
        return result;
    }
    size_t Remaining() const {
        return m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    }

private:
    uint32_t Unsigned(size_t size) {
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const size_t at = m_position + i;
            // Missing bytes add 0: a lone FF left for an Int16 gives 0x00FF = 255.
            if (at < m_bytes.size())
                value |= static_cast<uint32_t>(static_cast<uint8_t>(m_bytes[at])) << (8 * i);
        }
        m_position += size;
        return value;
    }

    std::string_view m_bytes;
    size_t m_position = 0;
};

// Code points of bytes 0x80..0x9F in Windows-1252; the rest equal their byte.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes cover code points up to 0xFFFF, which includes everything the table and single bytes
// can give. For example, 0xE9 becomes 0xC0 | 3 = C3 followed by 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Header values that steer later sections: pointsMode selects the point layout (0 for none),
// pointsPerDot sets the number of sets, and delaysFlag says whether per-dot delays follow.
struct LegacyHeader {
    int pointsMode = 0;
    int pointsPerDot = 0;
    int delaysFlag = 0;
};

void ReadSettings(LegacyCursor& in, bool isVersion10, Morph& morph, OutputSettings& settings,
                  LegacyHeader& header) {
    MorphOptions& options = morph.Options;
    in.Skip(2);  // magic
    options.Frames = in.Int16();
    settings.width = std::min(in.Int16(), MaxLayoutSide);
    settings.height = std::min(in.Int16(), MaxLayoutSide);
    // Stored in hundredths, so 2500 gives 25 frames per second.
    settings.fps = static_cast<float>(in.Int16() * 0.01);
    const int f1 = in.UInt16();
    const int hold = in.Int16();
    // One stored hold count serves both ends of the morph.
    options.HoldFrames[0] = hold;
    options.HoldFrames[1] = hold;
    header.delaysFlag = in.Int16();

    // Version 1.0 has no fields for these settings, so they are set to fixed values.
    if (isVersion10) {
        settings.version = 1.0f;
        settings.quality = 75;
        settings.render_speed = 1;
        settings.loop = 0;
        settings.endquality = 0;
        settings.waitload = 0;
        settings.makehtml = 1;
    } else {
        settings.version = 1.45f;
        in.Skip(16);
        settings.quality = in.Int16();
        settings.render_speed = in.Int16();
        header.pointsMode = in.Int16();
        // Any mode other than 1 or 2 becomes 0, which skips the point sections. A negative
        // pointsPerDot becomes 0.
        if (header.pointsMode != 1 && header.pointsMode != 2) header.pointsMode = 0;
        header.pointsPerDot = in.Int16();
        if (header.pointsPerDot < 0) header.pointsPerDot = 0;
        in.Skip(2);
        settings.loop = in.Int16();
        const int f2 = in.UInt16();
        in.Skip(2);
        // f2 packs endquality in its low byte, waitload in bit 8, a bit 9 that forces loop to 1,
        // and makehtml in bit 12.
        settings.endquality = f2 & 0xFF;
        settings.waitload = (f2 >> 8) & 1;
        if (f2 & (1 << 9)) settings.loop = 1;
        settings.makehtml = (f2 >> 12) & 1;
    }

    settings.open_after_render = f1 & 1;
    const bool forwardBit = (f1 & (1 << 4)) != 0;
    const bool backwardBit = (f1 & (1 << 5)) != 0;
    // Both direction bits give both directions and bit 5 alone gives backward. Anything else,
    // including neither bit, gives forward.
    settings.direction = forwardBit && backwardBit ? ToInt(PlayDirection::PlayBoth)
                         : backwardBit             ? ToInt(PlayDirection::PlayBackward)
                                                   : ToInt(PlayDirection::PlayForward);
    // Bits 6 and 7 together select the inverse scheme, and bit 7 alone makes the triangles white.
    // So f1 0x0080 gives solid white, and 0x00C0 gives inverse white.
    options.TriangleScheme = (f1 & 0xC0) == 0xC0 ? ToInt(LineColorScheme::LineSchemeInverse)
                                                 : ToInt(LineColorScheme::LineSchemeSolid);
    options.TriangleColor = (f1 & (1 << 7)) ? 0xFFFFFF : 0x000000;
    options.DrawPicture[0] = (f1 >> 8) & 1;
    options.DrawPicture[1] = (f1 >> 9) & 1;
    options.DrawTriangles = (f1 >> 10) & 1;
    options.DrawDots = (f1 >> 11) & 1;
    options.Smooth = (f1 >> 12) & 1;
    // Bit 13 makes a warp only when at least one of the two pictures is not drawn.
    if ((f1 & (1 << 13)) && (options.DrawPicture[0] == 0 || options.DrawPicture[1] == 0))
        morph.Type = MorphTypeWarp;
    options.HideCornerDots = (f1 >> 15) & 1;
}

void ReadPointPositions(LegacyCursor& in, Morph& morph, int side) {
    for (Dot& dot : morph.Dots) {
        // Each stored coordinate is moved by 2, as every legacy position is.
        dot.X[side] = static_cast<float>(in.Int16() + 2);
        dot.Y[side] = static_cast<float>(in.Int16() + 2);
    }
}

// w x 100 / divisor in single precision, w x 100 first, as a key-frame location.
int PointLocation(int w, int divisor) {
    // w * 100 is computed as an int before the float division: w 1 with divisor 3 gives 33.333.
    return PercentToLocation(static_cast<float>(w * 100) / static_cast<float>(divisor));
}

// Reads one set of N (x, y) pairs of whole pixels for each location, in order, into the key
// frames of a side's map. Key frames that do not exist yet are made complete first; the dots do
// not move while a set is read, so making them all before reading is the same as making each
// one when its set comes.
void ReadPointKeyFrames(LegacyCursor& in, Morph& morph, int side,
                        const std::vector<int>& locations) {
    // This temporary budget limits only this creation; ReadLegacy charges the whole morph's need
    // again at its end.
    CreateCompleteKeyFrames(morph, side, locations, KeyDotBudget{MaxLayoutKeyDots});
    for (int location : locations) {
        KeyFrame& keyFrame = *morph.FindKeyFrame(side, location);
        for (size_t i = 0; i < morph.Dots.size(); ++i) {
            const float x = static_cast<float>(in.Int16() + 2);
            const float y = static_cast<float>(in.Int16() + 2);
            // Pairs are still consumed for dots past the frame's key-dot count, so the next set
            // starts at its own offset.
            if (i < keyFrame.KeyDots.size()) {
                keyFrame.KeyDots[i].X = x;
                keyFrame.KeyDots[i].Y = y;
            }
        }
    }
}

void ReadPoints(LegacyCursor& in, Morph& morph, int mode, int m) {
    const long long n = static_cast<long long>(morph.Dots.size());
    // Every set of positions is N pairs of int16; the whole section must be in the file, so a
    // few bytes of counts cannot ask for thousands of complete key frames.
    const long long middle = m > 2 ? m - 2 : 0;
    // Example: mode 2 with m 4 and 10 dots needs 3 + 2 + 3 = 8 sets, so 8 x 10 x 4 = 320 bytes
    // must remain. Mode 1 with the same counts needs 2 + 2 = 4 sets.
    const long long sets = mode == 1 ? 2 + middle : 3 + middle + (m > 1 ? m - 1 : 0);
    if (sets * n * 4 > static_cast<long long>(in.Remaining())) ThrowEngineError(FileReadFailed);

    ReadPointPositions(in, morph, 0);
    std::vector<int> locations;
    // Middle sets sit at w/(m - 1) of the way, so m 4 gives 33.3% and 66.7%. Mode 1 puts them on
    // MorphSide, between the two position sets.
    for (int w = 1; w <= m - 2; ++w) locations.push_back(PointLocation(w, m - 1));
    if (mode == 1) {
        ReadPointKeyFrames(in, morph, MorphSide, locations);
        ReadPointPositions(in, morph, 1);
        return;
    }
    // In mode 2, side 0 also gets a set at 100%, and side 1's sets run from 1/(m - 1) up to 100%.
    locations.push_back(PercentToLocation(100.0f));
    ReadPointKeyFrames(in, morph, 0, locations);
    ReadPointPositions(in, morph, 1);
    const int divisor = m > 1 ? m - 1 : 1;
    locations.clear();
    for (int w = 1; w <= m - 1; ++w) locations.push_back(PointLocation(w, divisor));
    ReadPointKeyFrames(in, morph, 1, locations);
}

int ReadLegacy(std::string_view bytes, bool isVersion10, Layout& layout) {
    // Relies on StartLegacyLayout having placed the single morph.
    Morph& morph = *layout.morphs.front();
    LegacyCursor in(bytes);
    LegacyHeader header;
    ReadSettings(in, isVersion10, morph, layout.settings, header);

    MorphOptions& options = morph.Options;
    for (int side = 0; side < 2; ++side) {
        // Each side's bounds are read in the order X1, X2, Y1, Y2.
        options.X1[side] = in.Int16();
        options.X2[side] = in.Int16();
        options.Y1[side] = in.Int16();
        options.Y2[side] = in.Int16();
    }
    options.BackgroundColor = in.Int32();
    options.DotColor = in.Int32();
    // The low byte holds the dot scheme and the high byte the dot style.
    const int schemeAndStyle = in.UInt16();
    options.DotScheme = schemeAndStyle & 0xFF;
    options.DotStyle = schemeAndStyle >> 8;
    const int dotCount = in.Int16();
    const int length1 = in.Int16();
    const int length2 = in.Int16();
    // The storage such counts ask for cannot exist; the open fails as out of memory.
    if (dotCount < 0 || length1 < 0 || length2 < 0) return NoMemory;
    if (dotCount > MaxDotsPerMorph) return RefuseMorphPastDotCap();
    // Path bytes are Windows-1252 and are stored as UTF-8. A file that ends early gives a shorter
    // or empty path.
    morph.Pictures[0].PicturePath = Windows1252ToUtf8(in.Bytes(static_cast<size_t>(length1)));
    morph.Pictures[1].PicturePath = Windows1252ToUtf8(in.Bytes(static_cast<size_t>(length2)));
    // A warp uses the first picture on both sides.
    if (morph.Type == MorphTypeWarp) morph.Pictures[1].PicturePath = morph.Pictures[0].PicturePath;

    // Version 1.0 stores whole pixels, 1.45 quarter pixels.
    const double scale = isVersion10 ? 1.0 : 0.25;
    // Each dot has two sides, and each value is scaled: a 1.45 value of 40 gives 40 x 0.25 + 2 =
    // 12.
    morph.Dots.resize(static_cast<size_t>(dotCount));
    for (Dot& dot : morph.Dots) {
        for (int side = 0; side < 2; ++side) {
            dot.X[side] = static_cast<float>(in.Int16() * scale + 2);
            dot.Y[side] = static_cast<float>(in.Int16() * scale + 2);
        }
    }
    if (header.delaysFlag > 0) {
        for (int i = 0; i < dotCount; ++i) {
            // One start and one end per dot, in hundredths: 150 gives 1.5.
            morph.DelayStart.push_back(static_cast<float>(in.Int16() * 0.01));
            morph.DelayEnd.push_back(static_cast<float>(in.Int16() * 0.01));
        }
    }
    if (header.pointsMode != 0) ReadPoints(in, morph, header.pointsMode, header.pointsPerDot);

    KeyDotBudget budget{MaxLayoutKeyDots};
    // Charges the finished morph's key-dot need against a fresh budget of MaxLayoutKeyDots.
    budget.Take(CountNeededKeyDots(morph));
    return Ok;
}

void StartLegacyLayout(Layout& layout) {
    // Cleared, then given the one morph a legacy layout has.
    layout.Clear();
    layout.morphs.push_back(std::make_unique<Morph>(&layout));
}

}  // namespace

// Assembles four stream bytes little-endian and gives 0 when fewer than four arrive. For example,
// 01 00 00 80 gives -2147483647.
int32_t ReadLegacyInt32(std::istream& in) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (!in.read(reinterpret_cast<char*>(bytes), 4)) return 0;
    return static_cast<int32_t>(
        static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        // Only 0x80..0x9F go through the table; every other byte is encoded as the code point of
        // its own value.
        if (c >= 0x80 && c < 0xA0) {
            AppendUtf8(out, kHighControls[c - 0x80]);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

int ReadLegacyLayoutData(std::string_view bytes, bool isVersion10, Layout& layout) {
    return CatchEngineFailure([&] {
        StartLegacyLayout(layout);
        // The layout is cleared before the size check, so refused data still leaves a cleared
        // one-morph layout.
        if (static_cast<long long>(bytes.size()) > MaxLegacyLayoutFileBytes)
            return static_cast<int>(NoMemory);
        return ReadLegacy(bytes, isVersion10, layout);
    });
}

int ReadLegacyLayoutFile(const std::string& path, bool isVersion10, Layout& layout) {
    return CatchEngineFailure([&] {
        StartLegacyLayout(layout);
        int error = 0;
        FilePtr file = OpenRegularFileForReading(path.c_str(), &error);
        if (!file) return FileFailed(FileOpenFailed, path, error);
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
            // Checked before appending, so the buffer never grows past MaxLegacyLayoutFileBytes;
            // larger files are refused as NoMemory.
            if (static_cast<long long>(bytes.size() + got) > MaxLegacyLayoutFileBytes)
                return static_cast<int>(NoMemory);
            bytes.append(buffer, got);
            // A short read means the end of the file or an error; ferror below tells them apart.
            if (got < sizeof buffer) break;
        }
        if (std::ferror(file.get())) return FileFailed(FileReadFailed, path, errno);
        return ReadLegacy(bytes, isVersion10, layout);
    });
}
