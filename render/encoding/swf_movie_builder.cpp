/*
 * Writes the pieces of a Flash (SWF) movie into byte strings. SwfBitWriter packs bit-aligned
 * records such as RECT, MATRIX and shape edges, and SwfPutU8/16/32 append little-endian integers.
 * SwfTagList wraps bodies in tag headers while counting frames. SwfMovieBuilder starts its data
 * with the frame RECT, the rate and a frame-count slot; FileBytes patches that slot and adds the
 * "FWS" or "CWS" header, while SwfSpriteBuilder's tags become a DefineSprite body. A field value
 * that would not fit its width goes through FailLimit, which sets a translated message and throws,
 * so no count or coordinate wraps.
 */
#include "render/encoding/swf_movie_builder.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/text/language_table.h"

namespace {

// Ends the movie with the reason in the user's language.
[[noreturn]] void FailLimit(const char* reasonKey) {
    // The message is stored before the throw so that whoever catches the EngineError can report
    // the reason. reasonKey is looked up in the language table, not shown as it is.
    SetLastEngineMessage(GetLanguageText(reasonKey));
    ThrowEngineError(InvalidParam);
}

// Largest straight-edge delta: the edge's bit count is stored minus 2 in 4 bits.
constexpr int64_t MaxEdgeDelta = 65535;

// Converts pixels to twips (20 per pixel), truncated toward zero: 1.57 px gives 31.4, stored as
// 31, and -0.06 px gives -1.
int64_t Twips(double pixels) {
    return static_cast<int64_t>(std::trunc(pixels * 20.0));
}

// Converts to 16.16 fixed point, truncated toward zero: 1.5 becomes 98304 and 20 becomes 1310720.
int64_t Fixed16(double value) {
    return static_cast<int64_t>(std::trunc(value * 65536.0));
}

// Each piece is a straight-edge record. Two 1 bits mark an edge and a straight one, and 4 bits
// hold the bit count minus 2. A 0 general-line flag and the vertical flag follow (01 vertical, 00
// horizontal), then the signed delta. A delta of 130000 gives two pieces, 65535 and 64465, both 17
// bits wide; a delta of 0 writes no record at all.
void PutEdges(SwfBitWriter& bits, int64_t delta, bool vertical) {
    const int64_t sign = delta < 0 ? -1 : 1;
    int64_t left = delta < 0 ? -delta : delta;
    // Longer edges are drawn as several pieces; the outline stays the same.
    while (left > 0) {
        const int64_t piece = std::min(left, MaxEdgeDelta) * sign;
        left -= std::min(left, MaxEdgeDelta);
        // The count field stores n minus 2, so n may not go below 2 even for tiny pieces.
        // SwfBitSize(65535) is 17, and 17 - 2 = 15 still fits the 4 bits.
        const int n = std::max(SwfBitSize(piece), 2);
        bits.PutUnsigned(0b11, 2);
        bits.PutUnsigned(static_cast<uint32_t>(n - 2), 4);
        bits.PutUnsigned(vertical ? 0b01 : 0b00, 2);
        bits.PutSigned(piece, n);
    }
}

// Goes up by the height, across by the width, then back by both, so the pen ends where it began
// and the outline closes. The edges start at the current pen position.
void PutRectangleOutline(SwfBitWriter& bits, int64_t width, int64_t height) {
    PutEdges(bits, height, true);
    PutEdges(bits, width, false);
    PutEdges(bits, -height, true);
    PutEdges(bits, -width, false);
}

// Colours are written red, green, blue, most significant byte first, unlike the little-endian
// integers: 0x336699 gives the bytes 33 66 99.
void PutColour(std::string& out, uint32_t rgb) {
    SwfPutU8(out, (rgb >> 16) & 0xFF);
    SwfPutU8(out, (rgb >> 8) & 0xFF);
    SwfPutU8(out, rgb & 0xFF);
}

// Reads two bytes, so at + 1 must be inside the data.
bool IsMarker(const uint8_t* data, size_t at, uint8_t marker) {
    return data[at] == 0xFF && data[at + 1] == marker;
}

}  // namespace

// v and -v get the same count here: 100 and -100 both have magnitude 100, whose highest bit is 6,
// so both need 8 bits. The negative magnitude is computed as -(v + 1) + 1 in unsigned so that
// INT64_MIN does not overflow.
int SwfBitSize(int64_t v) {
    if (v == 0) return 0;
    uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    int highest = 63;
    while (!(magnitude >> highest)) --highest;
    return highest + 2;
}

// Takes the low `bits` bits of value, highest first, and shifts them into m_byte. Each full byte
// goes to m_out; a partial byte waits for more bits or for Finish. With bits 0 nothing is written,
// which the shape records use for style-index fields of zero width.
void SwfBitWriter::PutUnsigned(uint32_t value, int bits) {
    for (int bit = bits - 1; bit >= 0; --bit) {
        m_byte = (m_byte << 1) | ((value >> bit) & 1u);
        if (++m_used == 8) {
            m_out.push_back(static_cast<char>(m_byte));
            m_byte = 0;
            m_used = 0;
        }
    }
}

// A width of 0 fits only the value 0; otherwise the value must lie in [-2^(bits-1), 2^(bits-1)).
// The cast keeps two's complement and PutUnsigned takes its low bits, so -3 in 4 bits is written
// as 1101.
void SwfBitWriter::PutSigned(int64_t value, int bits) {
    if (bits > 32 || (bits == 0 && value != 0) ||
        (bits > 0 &&
         (value < -(int64_t{1} << (bits - 1)) || value >= (int64_t{1} << (bits - 1))))) {
        FailLimit("_RENDER_SWF_FIELD");
    }
    PutUnsigned(static_cast<uint32_t>(value), bits);
}

// Byte-aligned fields follow every bit record, and without this padding the partial byte would
// never reach m_out. Afterwards m_used is 0, so a second call writes nothing.
void SwfBitWriter::Finish() {
    if (m_used > 0) PutUnsigned(0, 8 - m_used);
}

void SwfPutU8(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
}

void SwfPutU16(std::string& out, uint32_t value) {
    SwfPutU8(out, value);
    SwfPutU8(out, value >> 8);
}

void SwfPutU32(std::string& out, uint32_t value) {
    SwfPutU16(out, value & 0xFFFF);
    SwfPutU16(out, value >> 16);
}

// All four values share one width, stored in 5 bits, so the width can be at most 31. A 550 by 400
// pixel frame is 11000 by 8000 twips; 11000 needs 15 bits, which gives 5 + 4 × 15 = 65 bits,
// padded to 9 bytes.
std::string SwfRect(int64_t xMin, int64_t xMax, int64_t yMin, int64_t yMax) {
    const int n =
        std::max({SwfBitSize(xMin), SwfBitSize(xMax), SwfBitSize(yMin), SwfBitSize(yMax)});
    if (n > 31) FailLimit("_RENDER_SWF_PICTURETOOLARGE");
    std::string out;
    SwfBitWriter bits(out);
    bits.PutUnsigned(static_cast<uint32_t>(n), 5);
    bits.PutSigned(xMin, n);
    bits.PutSigned(xMax, n);
    bits.PutSigned(yMin, n);
    bits.PutSigned(yMax, n);
    bits.Finish();
    return out;
}

// Each pair is written as a 5-bit width followed by both values. The scale and rotate pairs appear
// only after a set flag bit, since 1.0 and 0.0 are the format's defaults. A translation of 0, 0 is
// written as width 0 with no value bits.
std::string SwfMatrix(double scaleX, double scaleY, double rotate0, double rotate1,
                      double translateX, double translateY) {
    std::string out;
    SwfBitWriter bits(out);
    auto pair = [&](int64_t a, int64_t b) {
        const int n = std::max(SwfBitSize(a), SwfBitSize(b));
        if (n > 31) FailLimit("_RENDER_SWF_PLACEMENT");
        bits.PutUnsigned(static_cast<uint32_t>(n), 5);
        bits.PutSigned(a, n);
        bits.PutSigned(b, n);
    };
    const bool hasScale = scaleX != 1.0 || scaleY != 1.0;
    bits.PutUnsigned(hasScale, 1);
    if (hasScale) pair(Fixed16(scaleX), Fixed16(scaleY));
    const bool hasRotate = rotate0 != 0.0 || rotate1 != 0.0;
    bits.PutUnsigned(hasRotate, 1);
    if (hasRotate) pair(Fixed16(rotate0), Fixed16(rotate1));
    pair(Twips(translateX), Twips(translateY));
    bits.Finish();
    return out;
}

SwfActions& SwfActions::Op(uint8_t code) {
    m_bytes.push_back(static_cast<char>(code));
    return *this;
}

// Push record: the length covers the type byte, the text and its terminating zero, hence size + 2.
// Type 0 marks a string.
SwfActions& SwfActions::PushString(std::string_view text) {
    Op(0x96);
    SwfPutU16(m_bytes, static_cast<uint32_t>(text.size() + 2));
    SwfPutU8(m_bytes, 0);
    m_bytes.append(text);
    SwfPutU8(m_bytes, 0);
    return *this;
}

// Push of type 7, a 32-bit integer, so the length is 5 bytes.
SwfActions& SwfActions::PushInt(int32_t value) {
    Op(0x96);
    SwfPutU16(m_bytes, 5);
    SwfPutU8(m_bytes, 7);
    SwfPutU32(m_bytes, static_cast<uint32_t>(value));
    return *this;
}

SwfActions& SwfActions::GotoFrame(int frame) {
    Op(0x81);
    SwfPutU16(m_bytes, 2);
    SwfPutU16(m_bytes, static_cast<uint32_t>(frame));
    return *this;
}

// The offset is written as 16 bits. A negative offset keeps its two's complement through the byte
// masks of SwfPutU8, so -5 becomes FB FF.
SwfActions& SwfActions::If(int offset) {
    Op(0x9D);
    SwfPutU16(m_bytes, 2);
    SwfPutU16(m_bytes, static_cast<uint32_t>(offset));
    return *this;
}

// The 0 record ends the action list. m_bytes is moved out, so the body is not copied.
std::string SwfActions::End() {
    Op(0x00);
    return std::move(m_bytes);
}

void SwfTagList::CheckGrowth(uint64_t bytes) const {
    if (m_data.size() + bytes > 0xFFFFFFFFu) FailLimit("_RENDER_SWF_TOOLARGE");
}

// A tag header packs the code into the top 10 bits and the length into the low 6 bits of one
// 16-bit value. A length of 63 means a 32-bit length follows, so 62 is the largest short body. A
// PlaceObject2 (26) with 10 body bytes gets 26 << 6 | 10 = 0x068A, written as 8A 06. The growth
// check runs first and is virtual, so a movie applies its own file limit.
void SwfTagList::AddTag(int code, std::string_view body) {
    const bool longHeader = body.size() > 62;
    CheckGrowth((longHeader ? 6u : 2u) + uint64_t{body.size()});
    if (longHeader) {
        SwfPutU16(m_data, static_cast<uint32_t>(code << 6 | 63));
        SwfPutU32(m_data, static_cast<uint32_t>(body.size()));
    } else {
        SwfPutU16(m_data, static_cast<uint32_t>(code << 6 | static_cast<int>(body.size())));
    }
    m_data.append(body);
}

// Both checks run before any tag is added, so a refused call leaves the list unchanged; the frame
// count is a 16-bit field. Each ShowFrame is a two-byte tag with an empty body.
void SwfTagList::ShowFrames(int count) {
    if (count < 0) FailLimit("_RENDER_SWF_NEGATIVEREPEAT");
    if (m_frameCount + int64_t{count} > 65535) FailLimit("_RENDER_SWF_FRAMES");
    for (int i = 0; i < count; ++i) AddTag(SwfShowFrame, {});
    m_frameCount += count;
}

void SwfTagList::PlaceObject(int depth, int characterId, bool move, const std::string* matrix,
                             const char* name) {
    std::string body;
    // Flag bits: 0x02 means a character follows, 0x01 moves the object already at this depth, 0x04
    // means a matrix follows and 0x20 means a name follows. After the depth, the fields must come
    // in this order: character id, matrix, name.
    SwfPutU8(body, 0x02 | (move ? 0x01 : 0) | (matrix ? 0x04 : 0) | (name ? 0x20 : 0));
    SwfPutU16(body, static_cast<uint32_t>(depth));
    SwfPutU16(body, static_cast<uint32_t>(characterId));
    if (matrix) body += *matrix;
    if (name) {
        body += name;
        body.push_back('\0');
    }
    AddTag(SwfPlaceObject2, body);
}

void SwfTagList::RemoveObject(int depth) {
    std::string body;
    SwfPutU16(body, static_cast<uint32_t>(depth));
    AddTag(SwfRemoveObject2, body);
}

// The bounds and the outline are in twips. There is one fill style, type 0x41, a clipped bitmap
// fill of bitmapId. Its matrix scales by 20, so one bitmap pixel covers one pixel's 20 twips. No
// line styles follow, then 0x10 sets 1 fill-index bit and 0 line-index bits.
void SwfTagList::DefineBitmapShape(int shapeId, int bitmapId, int width, int height) {
    const int64_t w = int64_t{width} * 20;
    const int64_t h = int64_t{height} * 20;
    std::string body;
    SwfPutU16(body, static_cast<uint32_t>(shapeId));
    body += SwfRect(0, w, 0, h);
    SwfPutU8(body, 1);
    SwfPutU8(body, 0x41);
    SwfPutU16(body, static_cast<uint32_t>(bitmapId));
    body += SwfMatrix(20, 20, 0, 0, 0, 0);
    SwfPutU8(body, 0);
    SwfPutU8(body, 0x10);
    SwfBitWriter bits(body);
    // Writes a style-change record with only the fill-style-0 flag set, then fill index 1 in that
    // one bit. With no move-to flag, the outline starts at the shape's origin. The six zero bits
    // after the outline are the end-of-shape record.
    bits.PutUnsigned(0b000010, 6);
    bits.PutUnsigned(1, 1);
    PutRectangleOutline(bits, w, h);
    bits.PutUnsigned(0, 6);
    bits.Finish();
    AddTag(SwfDefineShape, body);
}

// Writes one solid fill (type 0 plus a colour) when filled, else an empty fill array. A line style
// 20 twips (one pixel) wide is always present, black when unused. An unused fill or line gets an
// index width of 0, which selects no style.
void SwfTagList::DefineRectangleShape(int shapeId, double x0, double y0, double x1, double y1,
                                      bool filled, uint32_t fill, bool outlined, uint32_t line) {
    std::string body;
    SwfPutU16(body, static_cast<uint32_t>(shapeId));
    body += SwfRect(Twips(x0), Twips(x1), Twips(y0), Twips(y1));
    if (filled) {
        SwfPutU8(body, 1);
        SwfPutU8(body, 0);
        PutColour(body, fill);
    } else {
        SwfPutU8(body, 0);
    }
    SwfPutU8(body, 1);
    SwfPutU16(body, 20);
    PutColour(body, outlined ? line : 0);
    const int fillBits = filled ? 1 : 0;
    const int lineBits = outlined ? 1 : 0;
    SwfPutU8(body, static_cast<uint32_t>(fillBits << 4 | lineBits));
    SwfBitWriter bits(body);
    // Writes a style change with the line-style and fill-style-0 flags. Each index field that
    // follows is 1 bit wide or absent, as set by the counts above. The outline's size comes from
    // x1 - x0 and y1 - y0 and is drawn from the shape's origin.
    bits.PutUnsigned(0b001010, 6);
    bits.PutUnsigned(1, fillBits);
    bits.PutUnsigned(1, lineBits);
    PutRectangleOutline(bits, Twips(x1 - x0), Twips(y1 - y0));
    bits.PutUnsigned(0, 6);
    bits.Finish();
    AddTag(SwfDefineShape, body);
}

// The frame rate is 8.8 fixed point in 16 bits: 24 fps gives 6144 and 29.97 fps gives 7672. The
// negated test also refuses NaN, for which both comparisons are false.
SwfMovieBuilder::SwfMovieBuilder(int width, int height, float frameRate, int version)
    : m_width(width), m_height(height), m_version(version) {
    if (width < 1 || height < 1) FailLimit("_RENDER_SWF_NOSIZE");
    m_data = SwfRect(0, int64_t{width} * 20, 0, int64_t{height} * 20);
    const double rate = std::trunc(double{frameRate} * 256.0);
    if (!(rate >= 0.0 && rate <= 65535.0)) FailLimit("_RENDER_SWF_RATE");
    SwfPutU16(m_data, static_cast<uint32_t>(rate));
    // The frame count is not known yet, so its offset is kept for FileBytes to overwrite these two
    // bytes.
    m_frameCountPosition = m_data.size();
    SwfPutU16(m_data, 0);
}

// Ids run from 1 to 65535, the range of the 16-bit id field; 0 is never handed out.
int SwfMovieBuilder::NextCharacterId() {
    if (m_lastCharacterId >= 65535) FailLimit("_RENDER_SWF_CHARACTERS");
    return ++m_lastCharacterId;
}

// The 8 counts the file header: three signature bytes, the version byte and the 32-bit length.
void SwfMovieBuilder::CheckGrowth(uint64_t bytes) const {
    if (8 + m_data.size() + bytes > maxFileLength) FailLimit("_RENDER_SWF_TOOLARGE");
}

// The length field holds the uncompressed size, the data plus 8 header bytes, even when the data
// is compressed.
std::string SwfMovieBuilder::FileBytes(bool compress) {
    CheckGrowth(0);
    m_data[m_frameCountPosition] = static_cast<char>(m_frameCount & 0xFF);
    m_data[m_frameCountPosition + 1] = static_cast<char>(m_frameCount >> 8);
    std::string file = "FWS";
    SwfPutU8(file, static_cast<uint32_t>(m_version));
    SwfPutU32(file, static_cast<uint32_t>(m_data.size() + 8));
    // The output buffer is exactly as large as the data, so compressed data is kept only if it is
    // no longer than the original. The 8-byte header stays uncompressed and only its first letter
    // turns to 'C'. When FreeImage_ZLibCompress fails it returns 0, and the plain file is written
    // instead.
    if (compress && !m_data.empty()) {
        std::vector<BYTE> packed(m_data.size());
        const DWORD length = FreeImage_ZLibCompress(
            packed.data(), static_cast<DWORD>(packed.size()),
            reinterpret_cast<BYTE*>(m_data.data()), static_cast<DWORD>(m_data.size()));
        if (length > 0 && length <= packed.size()) {
            file[0] = 'C';
            file.append(reinterpret_cast<const char*>(packed.data()), length);
            return file;
        }
    }
    file += m_data;
    return file;
}

// The sprite's frame count is capped at 65535 by ShowFrames. SwfEnd << 6 is the End tag with an
// empty body, two zero bytes.
std::string SwfSpriteBuilder::SpriteBody(int spriteId) const {
    std::string body;
    SwfPutU16(body, static_cast<uint32_t>(spriteId));
    SwfPutU16(body, static_cast<uint32_t>(m_frameCount));
    body += m_data;
    SwfPutU16(body, SwfEnd << 6);
    return body;
}

// JPEG segment lengths are big-endian and include their own two bytes, so a segment spans 2 +
// length bytes: a DQT with length 67 at offset 2 ends at offset 71. Segments other than DQT, DHT
// and SOF0, such as APPn, go into neither part. The loop stops at the SOS marker, and everything
// from there up to the final EOI goes into the image part.
bool SwfSplitJpeg(const uint8_t* data, size_t size, std::string& tables, std::string& image) {
    static const char soi[] = "\xFF\xD8";
    static const char eoi[] = "\xFF\xD9";
    if (size < 4 || !IsMarker(data, 0, 0xD8) || !IsMarker(data, size - 2, 0xD9)) return false;
    tables.assign(soi, 2);
    image.assign(soi, 2);
    size_t at = 2;
    for (;;) {
        // The marker and the length, four bytes in all, must be readable before the length is
        // used.
        if (at + 4 > size || data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xDA) break;
        const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size) return false;
        const char* segment = reinterpret_cast<const char*>(data + at);
        if (marker == 0xDB || marker == 0xC4) tables.append(segment, length + 2);
        if (marker == 0xC0) image.append(segment, length + 2);
        at += 2 + length;
    }
    if (at > size - 2) return false;
    tables.append(eoi, 2);
    image.append(reinterpret_cast<const char*>(data + at), size - 2 - at);
    image.append(eoi, 2);
    return true;
}
