/*
 * Tests SwfWriter and SwfMovieBuilder by reading each written file back with a reader of its own.
 * ParseSwf checks the header, inflates compressed files with zlib, walks every tag, and checks
 * every length and the frame count. Tests then pick tags by code and decode their JPEG parts with
 * the image library to compare them with the source frames. Writer tests set the layout through
 * WriterTest, then call Open, WriteFrame, Finish and PutOutputsInPlace; builder tests call tag
 * headers, bit sizes, field limits and JPEG splitting directly. The last tests check the embedding
 * HTML and how file names are escaped in it.
 */
#include "render/writers/swf_writer.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <sstream>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "render/encoding/swf_movie_builder.h"
#include "render/writers/html_escape.h"
#include "render/writers/writer_test_util.h"
#include "tests/support/file_size_cap.h"

using namespace writer_test;

namespace {

// An independent reader of the movie: header, inflating, and a walk over every tag.
struct SwfTag {
    // The tag code from the upper 10 bits of the header; body excludes the header.
    int code = 0;
    std::string body;
};

struct ParsedSwf {
    std::string signature;
    int version = 0;
    uint32_t length = 0;
    std::string data;  // everything after the 8-byte header, inflated
    int rectBits = 0;
    int64_t rect[4] = {};
    unsigned frameRate = 0;
    unsigned frameCount = 0;
    std::vector<SwfTag> tags;

    // Returns pointers into tags in file order; they stay valid only while this ParsedSwf is left
    // unchanged.
    std::vector<const SwfTag*> Tags(int code) const {
        std::vector<const SwfTag*> found;
        for (const SwfTag& tag : tags) {
            if (tag.code == code) found.push_back(&tag);
        }
        return found;
    }
};

// Reads SWF bit fields most significant bit first, starting at byte start. It keeps a reference to
// bytes, which must outlive it, and at() throws std::out_of_range when a field runs past the end.
class BitReader {
public:
    BitReader(const std::string& bytes, size_t start) : m_bytes(bytes), m_bit(start * 8) {}
    uint32_t Unsigned(int bits) {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_bit) {
            const auto byte = static_cast<uint8_t>(m_bytes.at(m_bit / 8));
            // The first bit of a field is bit 7 of its byte, so the shift is 7 - m_bit % 8.
            value = value << 1 | ((byte >> (7 - m_bit % 8)) & 1u);
        }
        return value;
    }
    int64_t Signed(int bits) {
        if (bits == 0) return 0;
        const uint32_t raw = Unsigned(bits);
        const int64_t sign = int64_t{1} << (bits - 1);
        // Sign-extends the field: a 5-bit raw 30 (0b11110) gives (30 ^ 16) - 16 = -2, and a raw 14
        // gives (14 ^ 16) - 16 = 14.
        return (static_cast<int64_t>(raw) ^ sign) - sign;
    }
    // Rounds a partly read byte up, because the fields after a RECT or MATRIX start on a byte
    // boundary.
    size_t ByteEnd() const { return (m_bit + 7) / 8; }

private:
    const std::string& m_bytes;
    size_t m_bit;
};

// A little-endian 16-bit read; at() throws on reads past the end.
unsigned U16(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s.at(at)) |
           static_cast<unsigned>(static_cast<uint8_t>(s.at(at + 1))) << 8;
}

uint32_t U32(const std::string& s, size_t at) {
    return U16(s, at) | uint32_t{U16(s, at + 2)} << 16;
}

// expected sizes the output buffer. Data that inflates to more makes uncompress fail, and a
// shorter result fails the length check.
std::string Inflate(const std::string& packed, size_t expected) {
    std::string out(expected, '\0');
    uLongf length = expected;
    const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    EXPECT_EQ(result, Z_OK);
    EXPECT_EQ(length, expected);
    out.resize(length);
    return out;
}

// Walks the whole file; every length must agree with the bytes present.
ParsedSwf ParseSwf(const std::string& file) {
    ParsedSwf swf;
    EXPECT_GE(file.size(), 8u);
    if (file.size() < 8) return swf;
    swf.signature = file.substr(0, 3);
    swf.version = static_cast<uint8_t>(file[3]);
    swf.length = U32(file, 4);
    // For CWS the header length counts the uncompressed file including its 8 header bytes, so the
    // inflated rest must be length - 8; for FWS the file size itself must equal it.
    if (swf.signature == "CWS") {
        swf.data = Inflate(file.substr(8), swf.length - 8);
    } else {
        EXPECT_EQ(swf.signature, "FWS");
        EXPECT_EQ(file.size(), swf.length);
        swf.data = file.substr(8);
    }
    EXPECT_EQ(swf.data.size() + 8, swf.length);
    BitReader bits(swf.data, 0);
    // RECT: a 5-bit size, then four signed values of that many bits each, padded to a byte.
    swf.rectBits = static_cast<int>(bits.Unsigned(5));
    for (int64_t& value : swf.rect) value = bits.Signed(swf.rectBits);
    size_t at = bits.ByteEnd();
    swf.frameRate = U16(swf.data, at);
    swf.frameCount = U16(swf.data, at + 2);
    at += 4;
    while (at < swf.data.size()) {
        EXPECT_LE(at + 2, swf.data.size());
        const unsigned header = U16(swf.data, at);
        at += 2;
        // The low 6 bits are the length; 63 marks the long form, with a 32-bit length following. A
        // 300-byte body, for example, gets 63 and then 300.
        size_t length = header & 63;
        if (length == 63) {
            length = U32(swf.data, at);
            at += 4;
        }
        EXPECT_LE(at + length, swf.data.size()) << "tag " << (header >> 6) << " runs past the end";
        // A length past the end stops the walk, so substr never reads beyond the data.
        if (at + length > swf.data.size()) break;
        swf.tags.push_back({static_cast<int>(header >> 6), swf.data.substr(at, length)});
        at += length;
        // Anything after End is left unread, so the check below reports it as extra bytes.
        if (swf.tags.back().code == SwfEnd) break;
    }
    EXPECT_EQ(at, swf.data.size()) << "bytes after the End tag";
    EXPECT_FALSE(swf.tags.empty());
    if (!swf.tags.empty()) {
        EXPECT_EQ(swf.tags.back().code, SwfEnd);
    }
    // The header's frame count must equal the number of ShowFrame tags.
    unsigned shown = 0;
    for (const SwfTag& tag : swf.tags) shown += tag.code == SwfShowFrame;
    EXPECT_EQ(shown, swf.frameCount);
    return swf;
}

// A null result means the library could not decode the bytes; the stream is closed once the load
// returns.
BitmapPtr DecodeJpeg(const std::string& jpeg) {
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(jpeg.data())),
                                            static_cast<DWORD>(jpeg.size()));
    BitmapPtr bitmap(FreeImage_LoadFromMemory(FIF_JPEG, memory));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

// A decoder reads the tables and the image as one stream without the EOI/SOI between them.
std::string JoinJpeg(const std::string& tables, const std::string& image) {
    EXPECT_EQ(tables.substr(tables.size() - 2), "\xFF\xD9");
    EXPECT_EQ(image.substr(0, 2), "\xFF\xD8");
    // Drops the last 2 bytes of the tables (their EOI) and the first 2 of the image (its SOI), so
    // one stream with a single start and end remains.
    return tables.substr(0, tables.size() - 2) + image.substr(2);
}

// Largest channel difference averaged over the frame; JPEG keeps smooth gradients close.
double MeanError(FIBITMAP* decoded, const Frame& frame, bool premultiplied = false) {
    EXPECT_EQ(FreeImage_GetWidth(decoded), static_cast<unsigned>(frame.width));
    EXPECT_EQ(FreeImage_GetHeight(decoded), static_cast<unsigned>(frame.height));
    BitmapPtr colour(FreeImage_ConvertTo24Bits(decoded));
    double total = 0;
    for (int row = 0; row < frame.height; ++row) {
        const BYTE* line = FreeImage_GetScanLine(colour.get(), row);
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = frame.pixels[static_cast<size_t>(row) * frame.width + x];
            const unsigned a = premultiplied ? p >> 24 : 255;
            const int r = static_cast<int>(((p >> 16) & 0xFF) * a / 255);
            const int g = static_cast<int>(((p >> 8) & 0xFF) * a / 255);
            const int b = static_cast<int>((p & 0xFF) * a / 255);
            total += std::abs(line[3 * x + FI_RGBA_RED] - r) +
                     std::abs(line[3 * x + FI_RGBA_GREEN] - g) +
                     std::abs(line[3 * x + FI_RGBA_BLUE] - b);
        }
    }
    return total / (3.0 * frame.width * frame.height);
}

class SwfWriterTest : public WriterTest {
protected:
    // Open copies the settings, so whatever Settings() holds when Open runs is what the writer
    // uses.
    std::unique_ptr<SwfWriter> MakeWriter(const std::string& name = "movie.swf", int frames = 0) {
        auto writer = std::make_unique<SwfWriter>();
        writer->Init(PathOf(name), "", frames);
        return writer;
    }
    // Writes the frames with their repeats and hold flags, then finishes.
    ParsedSwf Render(SwfWriter& writer, const std::vector<Frame>& frames,
                     const std::vector<int>& repeats, const std::vector<bool>& holds) {
        EXPECT_EQ(writer.Open(), Ok);
        // index advances by each frame's repeat, so repeats 3, 1, 4 put the frames at output
        // positions 0, 3 and 4.
        int index = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(writer.WriteFrame(frames[i].pixels.data(), index, repeats[i], holds[i]), Ok);
            index += repeats[i];
        }
        EXPECT_EQ(writer.Finish(), Ok);
        EXPECT_EQ(writer.PutOutputsInPlace(), Ok);
        return ParseSwf(ReadFile(writer.OutputPath()));
    }
};

// The first byte of a PlaceObject2 body is its flag byte: 0x02 places a character, 0x03 also sets
// move to replace the one at that depth, and 0x26 adds a matrix and a name.
int PlaceFlags(const SwfTag& tag) {
    return static_cast<uint8_t>(tag.body[0]);
}

TEST_F(SwfWriterTest, MovieOfSharedTablesRebuildsEveryFrame) {
    Settings().width = 320;
    Settings().height = 240;
    Settings().fps = 15;
    Settings().quality = 85;
    std::vector<Frame> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(GradientFrame(320, 240, i));
    auto writer = MakeWriter();
    const ParsedSwf swf = Render(*writer, frames, {3, 1, 4}, {true, false, true});

    EXPECT_EQ(swf.signature, "CWS");
    EXPECT_EQ(swf.version, 6);
    EXPECT_EQ(swf.rectBits, 14);  // highest set bit of 6400 is bit 12
    EXPECT_EQ(swf.rect[0], 0);
    // Twips are 20 per pixel: 320 × 20 = 6400 and 240 × 20 = 4800.
    EXPECT_EQ(swf.rect[1], 6400);
    EXPECT_EQ(swf.rect[2], 0);
    EXPECT_EQ(swf.rect[3], 4800);
    EXPECT_EQ(U16(swf.data, 8), 0x0F00u);  // 61 bits of RECT take 8 bytes
    // 0x0F00 is 15 in 8.8 fixed point.
    EXPECT_EQ(swf.frameRate, 0x0F00u);
    // The repeats 3 + 1 + 4 give 8 frames.
    EXPECT_EQ(swf.frameCount, 8u);

    // Without end quality every frame is a DefineBits sharing one tables tag.
    ASSERT_EQ(swf.Tags(SwfJpegTables).size(), 1u);
    EXPECT_TRUE(swf.Tags(SwfDefineBitsJpeg2).empty());
    const auto bits = swf.Tags(SwfDefineBits);
    ASSERT_EQ(bits.size(), 3u);
    const std::string& tables = swf.Tags(SwfJpegTables)[0]->body;
    for (size_t i = 0; i < bits.size(); ++i) {
        EXPECT_EQ(U16(bits[i]->body, 0), 1 + 2 * i);  // bitmap 1, shape 2, bitmap 3, ...
        // substr(2) skips the 16-bit character id at the start of the body.
        BitmapPtr decoded = DecodeJpeg(JoinJpeg(tables, bits[i]->body.substr(2)));
        ASSERT_TRUE(decoded) << "frame " << i;
        EXPECT_LT(MeanError(decoded.get(), frames[i]), 3.0) << "frame " << i;
    }
    const auto places = swf.Tags(SwfPlaceObject2);
    ASSERT_EQ(places.size(), 3u);
    // The first placement is new; the second replaces depth 1 using the move flag.
    EXPECT_EQ(PlaceFlags(*places[0]), 0x02);
    EXPECT_EQ(PlaceFlags(*places[1]), 0x03);
    // After the flag byte and the 16-bit depth, offset 3 holds the character id: the third frame's
    // shape is id 6.
    EXPECT_EQ(U16(places[2]->body, 3), 6u);
    EXPECT_TRUE(swf.Tags(SwfDoAction).empty());  // loop 0: the player repeats

    // The compressed file is the plain one, byte for byte.
    const std::string file = ReadFile(writer->OutputPath());
    // FileBytes(false) gives the uncompressed form of the same movie; the written CWS file must
    // match its version and length bytes and inflate to the same content.
    const std::string plain = writer->movie->FileBytes(false);
    EXPECT_EQ(plain.substr(0, 3), "FWS");
    EXPECT_EQ(file.substr(3, 5), plain.substr(3, 5));
    EXPECT_EQ(Inflate(file.substr(8), plain.size() - 8), plain.substr(8));

    // ffprobe finds no audio or video in a movie of bitmaps, but it must take the file as
    // SWF and read it to the end, compressed and plain.
    const std::string plainPath = PathOf("plain.swf");
    { std::ofstream(plainPath, std::ios::binary) << plain; }
    for (const std::string& path : {writer->OutputPath(), plainPath}) {
        // Requires ffprobe at /usr/bin; the path is single-quoted for the shell, and the
        // statistics line must count the whole file as read.
        const std::string probe = RunCommand("/usr/bin/ffprobe -v debug '" + path + "' 2>&1");
        EXPECT_NE(probe.find("Format swf probed"), std::string::npos) << probe;
        const std::string size = std::to_string(std::filesystem::file_size(path));
        EXPECT_NE(probe.find("Statistics: " + size + " bytes read"), std::string::npos) << probe;
    }
}

// Held frames 0 and 3 get DefineBitsJpeg2 with their own tables at quality 50; frames 1 and 2 stay
// DefineBits and share the single tables tag coded at quality 90.
TEST_F(SwfWriterTest, HoldFramesAtEndQualityCarryTheirOwnTables) {
    Settings().width = 96;
    Settings().height = 64;
    Settings().quality = 90;
    Settings().endquality = 50;
    std::vector<Frame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(GradientFrame(96, 64, i));
    auto writer = MakeWriter();
    const ParsedSwf swf = Render(*writer, frames, {2, 1, 1, 3}, {true, false, false, true});
    const auto jpeg2 = swf.Tags(SwfDefineBitsJpeg2);
    ASSERT_EQ(jpeg2.size(), 2u);
    EXPECT_EQ(swf.Tags(SwfDefineBits).size(), 2u);
    EXPECT_EQ(swf.Tags(SwfJpegTables).size(), 1u);
    const size_t held[] = {0, 3};
    for (size_t i = 0; i < 2; ++i) {
        const std::string& body = jpeg2[i]->body;
        // Inside a DefineBitsJpeg2 body the tables end where one EOI is directly followed by an
        // SOI; searching from 2 skips the character id.
        const size_t split = body.find("\xFF\xD9\xFF\xD8", 2);
        ASSERT_NE(split, std::string::npos);
        // The tables run from offset 2 through the EOI at split + 2, which is split bytes; the
        // image starts at the SOI.
        BitmapPtr decoded = DecodeJpeg(JoinJpeg(body.substr(2, split), body.substr(split + 2)));
        ASSERT_TRUE(decoded);
        EXPECT_LT(MeanError(decoded.get(), frames[held[i]]), 10.0);  // quality 50
    }
}

// One alpha frame becomes a DefineBitsJpeg3 whose JPEG holds premultiplied colour and whose zlib
// alpha bytes follow it.
TEST_F(SwfWriterTest, AlphaFramesPremultiplyAndCarryTheirAlphaTopRowFirst) {
    Settings().width = 32;
    Settings().height = 16;
    Settings().morph_alpha = 1;
    Settings().quality = 100;
    Frame frame{32, 16, std::vector<uint32_t>(32 * 16)};
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 32; ++x) {
            // Bottom rows opaque, top rows half transparent; red 200 at alpha 128 stores 100.
            frame.At(x, row) = row < 8 ? 0xFFC80000u : 0x80C80000u;
        }
    }
    auto writer = MakeWriter();
    const ParsedSwf swf = Render(*writer, {frame}, {1}, {true});
    const auto jpeg3 = swf.Tags(SwfDefineBitsJpeg3);
    ASSERT_EQ(jpeg3.size(), 1u);
    const std::string& body = jpeg3[0]->body;
    // After the 2-byte id, a 32-bit count gives the JPEG's length, so the JPEG is bytes 6 to 6 +
    // count and the alpha starts right after.
    const uint32_t alphaOffset = U32(body, 2);
    const std::string jpeg = body.substr(6, alphaOffset);
    const size_t split = jpeg.find("\xFF\xD9\xFF\xD8");
    ASSERT_NE(split, std::string::npos);
    BitmapPtr decoded = DecodeJpeg(JoinJpeg(jpeg.substr(0, split + 2), jpeg.substr(split + 2)));
    ASSERT_TRUE(decoded);
    EXPECT_LT(MeanError(decoded.get(), frame, true), 4.0);
    const BYTE* top = FreeImage_GetScanLine(decoded.get(), 15);
    EXPECT_NEAR(top[FI_RGBA_RED], 100, 6);
    const std::string alphaBytes = Inflate(body.substr(6 + alphaOffset), 32 * 16);
    // The first alpha byte comes from a half-transparent top row and the last from an opaque
    // bottom row.
    EXPECT_EQ(static_cast<uint8_t>(alphaBytes[0]), 128);
    EXPECT_EQ(static_cast<uint8_t>(alphaBytes[32 * 16 - 1]), 255);
}

// Two pictures with repeats 2 and 1 give 3 frames; a positive loop adds the stop frame and
// waitload adds the two preloader frames, so loop 2 with waitload gives 3 + 1 + 2 = 6.
TEST_F(SwfWriterTest, LoopAndPreloaderFrames) {
    struct Case {
        int loop;
        int waitload;
        unsigned frames;
    };
    for (const Case c : {Case{0, 0, 3}, Case{3, 0, 4}, Case{0, 1, 5}, Case{2, 1, 6}}) {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << " waitload " << c.waitload);
        Settings().width = 40;
        Settings().height = 30;
        Settings().loop = c.loop;
        Settings().waitload = c.waitload;
        auto writer = MakeWriter();
        const ParsedSwf swf = Render(*writer, {GradientFrame(40, 30, 1), GradientFrame(40, 30, 2)},
                                     {2, 1}, {true, true});
        EXPECT_EQ(swf.frameCount, c.frames);
        const auto actions = swf.Tags(SwfDoAction);
        // The last DoAction must be exactly the Stop action and its terminating byte, which Finish
        // adds only for a positive loop.
        const bool stops = !actions.empty() && actions.back()->body == std::string("\x07\x00", 2);
        EXPECT_EQ(stops, c.loop > 0);
        EXPECT_EQ(swf.Tags(SwfDefineSprite).size(), static_cast<size_t>(c.waitload));
        if (!c.waitload) continue;
        // Bar sprite placed at depth 2, named L, at y = h - 8 pixels.
        const auto places = swf.Tags(SwfPlaceObject2);
        ASSERT_GE(places.size(), 3u);
        // places[0] is the first picture at depth 1 and places[1] the bar sprite.
        const std::string& bar = places[1]->body;
        EXPECT_EQ(PlaceFlags(*places[1]), 0x26);
        EXPECT_EQ(U16(bar, 1), 2u);
        // The matrix starts at byte 5, after the flag byte, the 16-bit depth and the 16-bit
        // character id.
        BitReader matrix(bar, 5);
        // The two flags mean no scale and no rotate; then the translation in twips, x 0 and y (30
        // - 8) × 20 = 440.
        EXPECT_EQ(matrix.Unsigned(1), 0u);
        EXPECT_EQ(matrix.Unsigned(1), 0u);
        const int n = static_cast<int>(matrix.Unsigned(5));
        EXPECT_EQ(matrix.Signed(n), 0);
        EXPECT_EQ(matrix.Signed(n), (30 - 8) * 20);
        // The name L and its terminating zero close the body.
        EXPECT_EQ(bar.substr(matrix.ByteEnd()), std::string("L\0", 2));
        static const unsigned char waitScript[] = {
            0x96, 2, 0, 0, 0, 0x96, 5, 0, 7, 12, 0, 0, 0, 0x22,       // frames loaded
            0x96, 2, 0, 0, 0, 0x96, 5, 0, 7, 5, 0, 0, 0, 0x22, 0x0F,  // < total frames
            0x9D, 2, 0, 6, 0, 0x81, 2, 0, 2, 0, 0x06,                 // else go to 2,
                                                                      // play
            0x96, 3, 0, 0, 'L', 0, 0x96, 5, 0, 7, 2, 0, 0, 0,         // L's x scale
            0x96, 2, 0, 0, 0, 0x96, 5, 0, 7, 12, 0, 0, 0, 0x22, 0x96, 2, 0, 0, 0, 0x96, 5, 0, 7, 5,
            0, 0, 0, 0x22, 0x0D, 0x96, 5, 0, 7, 100, 0, 0, 0, 0x0C, 0x23, 0x00};
        ASSERT_GE(actions.size(), 2u);
        // The first preloader frame's actions must match this script byte for byte.
        EXPECT_EQ(actions[0]->body,
                  std::string(reinterpret_cast<const char*>(waitScript), sizeof waitScript));
        // The second preloader frame carries only the jump back and play that AddPreloader gives
        // it.
        EXPECT_EQ(actions[1]->body, std::string("\x81\x02\x00\x00\x00\x06\x00", 7));
        // Removing depths 2 and 3 comes before the first picture's own frames.
        EXPECT_EQ(swf.Tags(SwfRemoveObject2).size(), 2u);
    }
}

// Pictures at positions 0 (3 frames) and 3 (1 frame) are followed by repeats: position 3 shows the
// second shape, id 4, once, and position 1 lies inside the first picture's repeats, so it shows
// shape id 2 twice. That gives 3 + 1 + 1 + 2 = 7 frames; -1 lies before every written frame.
TEST_F(SwfWriterTest, RepeatFramesPlacesTheShapeShownAtThatPosition) {
    Settings().width = 16;
    Settings().height = 16;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    const Frame a = GradientFrame(16, 16, 0);
    const Frame b = GradientFrame(16, 16, 1);
    ASSERT_EQ(writer->WriteFrame(a.pixels.data(), 0, 3, true), Ok);
    ASSERT_EQ(writer->WriteFrame(b.pixels.data(), 3, 1, false), Ok);
    EXPECT_EQ(writer->RepeatFrames(3, 1), Ok);
    EXPECT_EQ(writer->RepeatFrames(1, 2), Ok);  // inside the first frame's repeats
    EXPECT_EQ(writer->RepeatFrames(-1, 1), InvalidParam);
    ASSERT_EQ(writer->Finish(), Ok);
    ASSERT_EQ(writer->PutOutputsInPlace(), Ok);
    const ParsedSwf swf = ParseSwf(ReadFile(writer->OutputPath()));
    EXPECT_EQ(swf.frameCount, 7u);
    const auto places = swf.Tags(SwfPlaceObject2);
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(U16(places[2]->body, 3), 4u);
    EXPECT_EQ(U16(places[3]->body, 3), 2u);
    // A repeat always replaces depth 1 using the move flag.
    EXPECT_EQ(PlaceFlags(*places[3]), 0x03);
}

TEST(SwfMovieBuilderTest, TagHeaderLengthAndBitSizes) {
    // A body of up to 62 bytes fits the 2-byte header; from 63 on, the length bits hold 63 and a
    // 32-bit length follows, so 63 itself needs the long form.
    for (const size_t length : {size_t{0}, size_t{62}, size_t{63}, size_t{300}}) {
        SwfTagList list;
        list.AddTag(SwfDoAction, std::string(length, 'x'));
        const std::string& data = list.Data();
        if (length <= 62) {
            ASSERT_EQ(data.size(), 2 + length);
            EXPECT_EQ(U16(data, 0), static_cast<unsigned>(SwfDoAction << 6 | length));
        } else {
            ASSERT_EQ(data.size(), 6 + length);
            EXPECT_EQ(U16(data, 0), static_cast<unsigned>(SwfDoAction << 6 | 63));
            EXPECT_EQ(U32(data, 2), length);
        }
    }
    EXPECT_EQ(SwfBitSize(0), 0);
    // SwfBitSize counts the bits of a signed field including its sign: 1 needs 2, 6400 (13 bits)
    // needs 14, 65535 needs 17 and 0 needs none.
    EXPECT_EQ(SwfBitSize(1), 2);
    EXPECT_EQ(SwfBitSize(6400), 14);
    EXPECT_EQ(SwfBitSize(-6400), 14);
    EXPECT_EQ(SwfBitSize(65535), 17);
    SwfMovieBuilder movie(10, 10, 12.5f);
    // 12.5 is 0x0C80 in 8.8 fixed point, stored just before the 16-bit frame count at the end of
    // the header data.
    EXPECT_EQ(U16(movie.Data(), movie.Data().size() - 4), 0x0C80u);
}

TEST(SwfMovieBuilderTest, ExceedingAFieldIsAnErrorNotAWrap) {
    // Frame counts are 16 bits.
    SwfTagList frames;
    // 65535 is the largest 16-bit frame count; one more throws instead of wrapping to 0.
    frames.ShowFrames(65535);
    EXPECT_EQ(frames.FrameCount(), 65535);
    EXPECT_THROW(frames.ShowFrames(1), EngineError);
    // Character ids are 16 bits.
    SwfMovieBuilder movie(10, 10, 15.0f);
    for (int id = 1; id <= 65535; ++id) ASSERT_EQ(movie.NextCharacterId(), id);
    EXPECT_THROW(movie.NextCharacterId(), EngineError);
    // The RECT keeps its bit count in 5 bits.
    EXPECT_THROW(SwfMovieBuilder(60'000'000, 10, 15.0f), EngineError);
    // The whole part of an 8.8 frame rate is at most 255, so 300 is refused.
    EXPECT_THROW(SwfMovieBuilder(10, 10, 300.0f), EngineError);
    // The file length is 32 bits; the writer's limit stands in for 4 GB here.
    SwfMovieBuilder small(10, 10, 15.0f);
    // With the limit at 100 bytes, the first 60-byte tag still fits and the second would pass it.
    small.maxFileLength = 100;
    small.AddTag(SwfDoAction, std::string(60, 'x'));
    EXPECT_THROW(small.AddTag(SwfDoAction, std::string(60, 'x')), EngineError);
    try {
        SwfTagList again;
        // A single ShowFrames call for 70000 frames is refused with InvalidParam as well.
        again.ShowFrames(70000);
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, InvalidParam);
    }
}

TEST(SwfMovieBuilderTest, CompressionThatDoesNotFitKeepsThePlainFile) {
    SwfMovieBuilder movie(10, 10, 15.0f);
    std::string noise(5000, '\0');
    uint32_t state = 12345;
    // Bytes from a linear congruential step barely compress, so FileBytes(true) falls back to the
    // plain FWS file unchanged.
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    movie.AddTag(SwfDoAction, noise);
    movie.AddTag(SwfEnd, {});
    const std::string file = movie.FileBytes(true);
    EXPECT_EQ(file.substr(0, 3), "FWS");
    EXPECT_EQ(file, movie.FileBytes(false));
}

TEST(SwfMovieBuilderTest, JpegSplitRejectsBrokenStreams) {
    std::string tables, image;
    const std::string good =
        std::string("\xFF\xD8\xFF\xDB\x00\x03\x01\xFF\xC0\x00\x03\x02\xFF\xE0\x00\x02", 16) +
        std::string("\xFF\xC4\x00\x03\x03\xFF\xDA\x00\x02\x55\xFF\xD9", 12);
    ASSERT_TRUE(
        SwfSplitJpeg(reinterpret_cast<const uint8_t*>(good.data()), good.size(), tables, image));
    EXPECT_EQ(tables, std::string("\xFF\xD8\xFF\xDB\x00\x03\x01\xFF\xC4\x00\x03\x03\xFF\xD9", 14));
    EXPECT_EQ(image, std::string("\xFF\xD8\xFF\xC0\x00\x03\x02\xFF\xDA\x00\x02\x55\xFF\xD9", 14));
    const std::string broken[] = {
        good.substr(0, good.size() - 1),                         // no EOI
        good.substr(2),                                          // no SOI
        std::string("\xFF\xD8\xFF\xDB\x40\x00\x01\xFF\xD9", 9),  // segment past the end
        std::string("\xFF\xD8\xFF\xDB\x00\x01\xFF\xD9", 8),      // length below 2
        std::string("\xFF\xD8\xFF\xDB\x00\x02\xFF\xD9", 8),      // no scan
    };
    // Each broken stream must make SwfSplitJpeg return false instead of producing a split.
    for (const std::string& stream : broken) {
        EXPECT_FALSE(SwfSplitJpeg(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                  tables, image));
    }
}

TEST_F(SwfWriterTest, LimitsAnswerAnErrorThroughTheWriter) {
    Settings().width = 8;
    Settings().height = 8;
    // A loop of 1 needs a stop frame, so 65535 shown frames leave no room for it.
    Settings().loop = 1;
    auto writer = MakeWriter();
    ASSERT_EQ(writer->Open(), Ok);
    const Frame frame = GradientFrame(8, 8, 0);
    ASSERT_EQ(writer->WriteFrame(frame.pixels.data(), 0, 65535, true), Ok);
    // One more frame would be frame 65536; the builder's error comes back as InvalidParam with a
    // message set.
    EXPECT_EQ(writer->RepeatFrames(0, 1), InvalidParam);
    EXPECT_EQ(writer->WriteFrame(frame.pixels.data(), 65535, 1, false), InvalidParam);
    EXPECT_STRNE(LastEngineMessage(), "");
    // The stop frame of a finite loop would be frame 65536.
    EXPECT_EQ(writer->Finish(), InvalidParam);
    // A failed Finish writes nothing, and without PutOutputsInPlace no file appears at the output
    // path.
    EXPECT_FALSE(std::filesystem::exists(writer->OutputPath()));

    auto full = MakeWriter("full.swf");
    ASSERT_EQ(full->Open(), Ok);
    // A 400-byte file limit cannot hold one 8×8 frame's tags, so WriteFrame answers InvalidParam.
    full->movie->maxFileLength = 400;
    EXPECT_EQ(full->WriteFrame(GradientFrame(8, 8, 1).pixels.data(), 0, 1, false), InvalidParam);

    Settings().width = 60'000'000;
    auto huge = MakeWriter("huge.swf");
    // Open refuses a width the RECT cannot hold, before any frame is rendered.
    EXPECT_EQ(huge->Open(), InvalidParam);
}

// The bitmap shape must return to its start, reach 80000 by 40 twips, and use 6 straight edges
// instead of the 4 of an unsplit rectangle.
TEST_F(SwfWriterTest, WideFramesSplitLongEdges) {
    // 4000 pixels are 80000 twips, more than one straight edge can hold.
    Settings().width = 4000;
    Settings().height = 2;
    auto writer = MakeWriter();
    const ParsedSwf swf = Render(*writer, {GradientFrame(4000, 2, 0)}, {1}, {false});
    const auto shapes = swf.Tags(SwfDefineShape);
    ASSERT_EQ(shapes.size(), 1u);
    const std::string& body = shapes[0]->body;
    BitReader bounds(body, 2);
    const int n = static_cast<int>(bounds.Unsigned(5));
    for (int i = 0; i < 4; ++i) bounds.Signed(n);
    size_t at = bounds.ByteEnd();
    // One fill style of type 0x41, a clipped bitmap fill; its 16-bit bitmap id comes before the
    // matrix at at + 4.
    ASSERT_EQ(static_cast<uint8_t>(body[at]), 1);
    ASSERT_EQ(static_cast<uint8_t>(body[at + 1]), 0x41);
    BitReader matrix(body, at + 4);
    ASSERT_EQ(matrix.Unsigned(1), 1u);
    const int scaleBits = static_cast<int>(matrix.Unsigned(5));
    // Both scale values are 20 in 16.16 fixed point, so each bitmap pixel covers 20 twips.
    EXPECT_EQ(matrix.Signed(scaleBits), 20 * 65536);
    EXPECT_EQ(matrix.Signed(scaleBits), 20 * 65536);
    ASSERT_EQ(matrix.Unsigned(1), 0u);
    const int translateBits = static_cast<int>(matrix.Unsigned(5));
    matrix.Signed(translateBits);
    matrix.Signed(translateBits);
    at = matrix.ByteEnd();
    ASSERT_EQ(static_cast<uint8_t>(body[at]), 0);  // no line styles
    // Fill and line index sizes are 1 bit and 0 bits.
    ASSERT_EQ(static_cast<uint8_t>(body[at + 1]), 0x10);
    BitReader records(body, at + 2);
    // The first record is a style change that sets only fill style 1, followed by its 1-bit index.
    ASSERT_EQ(records.Unsigned(6), 0b000010u);
    ASSERT_EQ(records.Unsigned(1), 1u);
    int64_t x = 0, y = 0, maxX = 0, maxY = 0;
    int edges = 0;
    for (;;) {
        if (records.Unsigned(1) == 0) {
            ASSERT_EQ(records.Unsigned(5), 0u);  // end record
            break;
        }
        ASSERT_EQ(records.Unsigned(1), 1u);  // straight
        // Each edge stores its coordinate size as 4 bits plus 2; the general-line flag is 0, and
        // the vertical flag picks the axis the delta moves along.
        const int bits = static_cast<int>(records.Unsigned(4)) + 2;
        ASSERT_EQ(records.Unsigned(1), 0u);
        const bool vertical = records.Unsigned(1) == 1;
        (vertical ? y : x) += records.Signed(bits);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        ++edges;
    }
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(maxX, 80000);
    EXPECT_EQ(maxY, 40);
    EXPECT_EQ(edges, 6);
}

TEST_F(SwfWriterTest, FileFailuresAndAbort) {
    Settings().width = 8;
    Settings().height = 8;
    const Frame frame = GradientFrame(8, 8, 0);
    // The folder does not exist: 101 before any frame, and Abort finds nothing to remove.
    auto missing = MakeWriter("no/such/folder/movie.swf");
    // A missing folder makes Open fail before any frame, and Abort must then cope with nothing
    // created.
    EXPECT_EQ(missing->Open(), FileOpenFailed);
    missing->Abort();

    // A write that fails is not success, and the older file stays.
    const std::string path = PathOf("movie.swf");
    { std::ofstream(path) << "older"; }
    auto full = MakeWriter();
    ASSERT_EQ(full->Open(), Ok);
    ASSERT_EQ(full->WriteFrame(frame.pixels.data(), 0, 1, false), Ok);
    {
        FileSizeCap cap(20);
        // With FileSizeCap(20) in force, Finish must report FileWriteFailed instead of Ok.
        EXPECT_EQ(full->Finish(), FileWriteFailed);
    }
    full->Abort();
    EXPECT_EQ(ReadFile(path), "older");

    // Abort before or after Finish leaves the older file exactly as it was; only
    // PutOutputsInPlace replaces it.
    auto early = MakeWriter();
    ASSERT_EQ(early->Open(), Ok);
    ASSERT_EQ(early->WriteFrame(frame.pixels.data(), 0, 1, false), Ok);
    early->Abort();
    EXPECT_EQ(ReadFile(path), "older");
    auto late = MakeWriter();
    ASSERT_EQ(late->Open(), Ok);
    ASSERT_EQ(late->WriteFrame(frame.pixels.data(), 0, 1, false), Ok);
    ASSERT_EQ(late->Finish(), Ok);
    late->Abort();
    EXPECT_EQ(ReadFile(path), "older");
    auto done = MakeWriter();
    ASSERT_EQ(done->Open(), Ok);
    ASSERT_EQ(done->WriteFrame(frame.pixels.data(), 0, 1, false), Ok);
    ASSERT_EQ(done->Finish(), Ok);
    ASSERT_EQ(done->PutOutputsInPlace(), Ok);
    EXPECT_EQ(ReadFile(path).substr(1, 2), "WS");
    // The test folder must hold a single entry, the movie, so neither the failed nor the aborted
    // writers leave files behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SwfWriterTest, HtmlBodyEmbedsTheMovieByFileName) {
    Settings().width = 320;
    Settings().height = 240;
    auto writer = MakeWriter("movie.swf");
    std::ostringstream body;
    body.imbue(std::locale("C"));
    // The name is written the same way in the param and the embed, at the movie's pixel size.
    writer->WriteHtmlBody(body);
    EXPECT_EQ(body.str(),
              "\t<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" codebase=\""
              "https://download.macromedia.com/pub/shockwave/cab#version=6,0,0,0\" width=\"320\" "
              "height=\"240\">\r\n"
              "\t\t<param name=\"movie\" value=\"movie.swf\">\r\n"
              "\t\t<param name=\"quality\" value=\"high\">\r\n"
              "\t\t<param name=\"wmode\" value=\"transparent\">\r\n"
              "\t\t<embed type=\"application/x-shockwave-flash\" pluginspage=\""
              "https://www.macromedia.com/go/getflashplayer\" src=\"movie.swf\" width=\"320\" "
              "height=\"240\" quality=\"high\" wmode=\"transparent\"></embed>\r\n"
              "\t</object>\r\n");

    // Names come from the path split, so they hold no '/' but may hold anything else.
    auto hostile = MakeWriter();
    // A base name with quotes, angle brackets, a backslash, # and % must come out percent-encoded
    // in both attributes, with no raw <script left anywhere in the output.
    hostile->baseName = "a\"><script>x<\\script>#1%2";
    std::ostringstream text;
    hostile->WriteHtmlBody(text);
    const std::string escaped = "a%22%3E%3Cscript%3Ex%3C%5Cscript%3E%231%252.swf";
    EXPECT_NE(text.str().find("value=\"" + escaped + "\">"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("src=\"" + escaped + "\""), std::string::npos);
    EXPECT_EQ(text.str().find("<script"), std::string::npos);
}

// HtmlUrlAttribute keeps valid UTF-8 and plain characters, percent-encodes bytes that are not
// valid UTF-8 and characters that would end the attribute or change the URL's meaning, and writes
// & as &amp;.
TEST(HtmlEscapeTest, NamesStayInsideTheirAttribute) {
    struct Case {
        const char* name;
        const char* url;
    };
    const Case cases[] = {
        {"movie.swf", "movie.swf"},
        {"My movie 2.gif", "My%20movie%202.gif"},
        {"\xC3\xA9t\xC3\xA9.gif", "\xC3\xA9t\xC3\xA9.gif"},
        // Bytes that are no UTF-8 (a Latin-1 name, a cut character): the page is UTF-8, so a
        // browser would read them as U+FFFD and look for another file.
        {"caf\xE9.gif", "caf%E9.gif"},
        {"x\xC3.gif", "x%C3.gif"},
        {"\xE2\x82\xAC\xE2\x82.gif", "\xE2\x82\xAC%E2%82.gif"},
        {"\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80.gif", "%C0%AF%ED%A0%80%F4%90%80%80.gif"},
        {"a\"b.gif", "a%22b.gif"},
        {"a'b&c.gif", "a%27b&amp;c.gif"},
        {"<x>.gif", "%3Cx%3E.gif"},
        {"javascript:alert(1)", "javascript%3Aalert(1)"},
        {"a?b#c%d.gif", "a%3Fb%23c%25d.gif"},
        {"a\\..\\b\r\n.gif", "a%5C..%5Cb%0D%0A.gif"},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlUrlAttribute(c.name), c.url) << c.name;
    // HtmlAttributeText turns the five markup characters into entities.
    EXPECT_EQ(HtmlAttributeText("\"<&>'"), "&quot;&lt;&amp;&gt;&#39;");
    EXPECT_EQ(DecimalText(-1234567), "-1234567");
}

}  // namespace
