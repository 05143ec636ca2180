#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Building blocks of a Flash movie: bit fields, records, tags and the file around them.
// Every field of the format has a fixed width; a value that does not fit throws
// EngineError{InvalidParam} with a message, so that nothing wraps silently.

// Bits needed for a signed field holding v: position of the highest set bit of |v| plus 2,
// 0 for v == 0.
int SwfBitSize(int64_t v);

// Packs fields most significant bit first; Finish pads the last byte with zero bits.
class SwfBitWriter {
public:
    explicit SwfBitWriter(std::string& out) : m_out(out) {}
    void PutUnsigned(uint32_t value, int bits);
    // Two's complement; throws when the value does not fit into the bits.
    void PutSigned(int64_t value, int bits);
    void Finish();

private:
    std::string& m_out;
    uint32_t m_byte = 0;
    int m_used = 0;
};

void SwfPutU8(std::string& out, uint32_t value);
void SwfPutU16(std::string& out, uint32_t value);
void SwfPutU32(std::string& out, uint32_t value);

// RECT in twips.
std::string SwfRect(int64_t xMin, int64_t xMax, int64_t yMin, int64_t yMax);
// MATRIX: scale and rotate/skew as 16.16 fixed point, translation in pixels (stored in twips).
std::string SwfMatrix(double scaleX, double scaleY, double rotate0, double rotate1,
                      double translateX, double translateY);

enum SwfTagCode : int {
    SwfEnd = 0,
    SwfShowFrame = 1,
    SwfDefineShape = 2,
    SwfDefineBits = 6,
    SwfJpegTables = 8,
    SwfDoAction = 12,
    SwfDefineBitsJpeg2 = 21,
    SwfPlaceObject2 = 26,
    SwfRemoveObject2 = 28,
    SwfDefineBitsJpeg3 = 35,
    SwfDefineSprite = 39,
};

// Action records of a DoAction tag.
class SwfActions {
public:
    SwfActions& Op(uint8_t code);
    SwfActions& PushString(std::string_view text);
    SwfActions& PushInt(int32_t value);
    SwfActions& GotoFrame(int frame);
    SwfActions& If(int offset);
    // Appends the end-of-actions record and returns the tag body.
    std::string End();

private:
    std::string m_bytes;
};

constexpr uint8_t SwfActionPlay = 0x06;
constexpr uint8_t SwfActionStop = 0x07;
constexpr uint8_t SwfActionMultiply = 0x0C;
constexpr uint8_t SwfActionDivide = 0x0D;
constexpr uint8_t SwfActionLess = 0x0F;
constexpr uint8_t SwfActionGetProperty = 0x22;
constexpr uint8_t SwfActionSetProperty = 0x23;

// A list of tags with its frame count: the movie itself or the content of a sprite.
class SwfTagList {
public:
    virtual ~SwfTagList() = default;

    void AddTag(int code, std::string_view body);
    void ShowFrames(int count);
    void PlaceObject(int depth, int characterId, bool move, const std::string* matrix = nullptr,
                     const char* name = nullptr);
    void RemoveObject(int depth);
    void DefineBitmapShape(int shapeId, int bitmapId, int width, int height);
    // Rectangle from (x0, y0) to (x1, y1) in pixels, filled and/or outlined in 0xRRGGBB.
    void DefineRectangleShape(int shapeId, double x0, double y0, double x1, double y1, bool filled,
                              uint32_t fill, bool outlined, uint32_t line);

    const std::string& Data() const { return m_data; }
    int FrameCount() const { return m_frameCount; }

protected:
    // Throws when the list cannot grow by bytes.
    virtual void CheckGrowth(uint64_t bytes) const;

    std::string m_data;
    int m_frameCount = 0;
};

class SwfMovieBuilder : public SwfTagList {
public:
    // Writes the frame RECT, the frame rate and the frame-count placeholder; throws when the
    // size or the rate does not fit the format.
    SwfMovieBuilder(int width, int height, float frameRate, int version = 6);

    int NextCharacterId();
    int CurrentCharacterId() const { return m_lastCharacterId; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The whole file: zlib-compressed ("CWS") when asked and the compressed data fits into the
    // data's own length, else plain ("FWS").
    std::string FileBytes(bool compress);

    // Largest file the movie may grow to; the header's length field is 32 bits.
    uint64_t maxFileLength = 0xFFFFFFFFu;

protected:
    void CheckGrowth(uint64_t bytes) const override;

private:
    int m_width;
    int m_height;
    int m_version;
    int m_lastCharacterId = 0;
    size_t m_frameCountPosition = 0;
};

// A sprite's tags; its character ids come from the movie that owns it.
class SwfSpriteBuilder : public SwfTagList {
public:
    explicit SwfSpriteBuilder(SwfMovieBuilder& movie) : m_movie(movie) {}
    int NextCharacterId() { return m_movie.NextCharacterId(); }
    // The DefineSprite body: sprite id, frame count, the tags and End.
    std::string SpriteBody(int spriteId) const;

private:
    SwfMovieBuilder& m_movie;
};

// Splits a JPEG stream into the tables part (SOI, DQT and DHT segments, EOI) and the image
// part (SOI, SOF0 segments, the scan up to the final EOI, EOI). False when the stream does
// not start with SOI, end with EOI, or a segment leaves the stream before the scan.
bool SwfSplitJpeg(const uint8_t* data, size_t size, std::string& tables, std::string& image);
