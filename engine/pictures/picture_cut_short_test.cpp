// Every format the picture open dialog offers, cut short three ways: each cut either loads as far
// as it can be read, saying so, or is refused with a reason. Each load runs in a child process,
// so a reader that crashes or never ends fails its own case instead of the test program.

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_result.h"
#include "engine/pictures/picture_loader.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/picture_files.h"

namespace fs = std::filesystem;

namespace {

// The fixtures' width and height in pixels. The hand-made headers write it into their size fields,
// so changing it changes every fixture together.
constexpr int Side = 32;
// How long LoadInChild waits for a report before it kills the child and counts the load as not
// ended.
constexpr int ChildSeconds = 20;

// Appends the low 16 bits of value, high byte first when big is set: 0x1234 gives 0x12 0x34,
// otherwise 0x34 0x12.
void Put16(std::string& out, unsigned value, bool big) {
    out += static_cast<char>(big ? value >> 8 : value & 0xFF);
    out += static_cast<char>(big ? value & 0xFF : value >> 8);
}

// Shifts by 24, 16, 8 and 0 when big and by 0, 8, 16 and 24 otherwise, so 0x11223344 written big
// comes out 0x11 0x22 0x33 0x44.
void Put32(std::string& out, uint32_t value, bool big) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (big ? 24 - 8 * i : 8 * i));
}

// The value wraps modulo 256 in the cast: x 31 and y 31 give 217 + 93 = 310, which is stored as
// 54.
unsigned char Shade(int x, int y) {
    return static_cast<unsigned char>(x * 7 + y * 3);
}

// For x and y below 32, neither channel expression passes 255 (their peaks are 217 and 186), so no
// value wraps.
BitmapHandle Photo() {
    BitmapHandle photo(FreeImage_Allocate(Side, Side, 24));
    for (unsigned y = 0; y < Side; ++y)
        for (unsigned x = 0; x < Side; ++x) {
            RGBQUAD colour{static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 5 + x), 200, 0};
            FreeImage_SetPixelColor(photo.get(), x, y, &colour);
        }
    return photo;
}

// The photo in a form the format's writer takes.
BitmapHandle PhotoFor(FREE_IMAGE_FORMAT format) {
    // The checks fall through in order, so the photo keeps the deepest of 24, 8 and 1 bits a pixel
    // that the writer takes, then float RGB, and 32 bits as the last choice.
    BitmapHandle photo = Photo();
    if (FreeImage_FIFSupportsExportBPP(format, 24)) return photo;
    if (FreeImage_FIFSupportsExportBPP(format, 8))
        return BitmapHandle(FreeImage_ColorQuantize(photo.get(), FIQ_WUQUANT));
    if (FreeImage_FIFSupportsExportBPP(format, 1))
        return BitmapHandle(FreeImage_Threshold(photo.get(), 128));
    if (FreeImage_FIFSupportsExportType(format, FIT_RGBF))
        return BitmapHandle(FreeImage_ConvertToRGBF(photo.get()));
    return BitmapHandle(FreeImage_ConvertTo32Bits(photo.get()));
}

// The whole file as a string. A file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Pictures of the formats the image library reads but cannot write, made by hand: Side x Side,
// eight bits a sample, no compression where the format allows.
std::string Pcx() {
    // The header parts come to 4 + 12 + 49 + 1 + 2 + 2 = 70 bytes, and the resize pads them to
    // 128, the header length listed for this format.
    std::string out("\x0A\x05\x01\x08", 4);
    for (const unsigned value : {0u, 0u, Side - 1u, Side - 1u, 72u, 72u}) Put16(out, value, false);
    out += std::string(48 + 1, '\0');
    out += '\x03';
    Put16(out, Side, false);
    Put16(out, 1, false);
    out.resize(128, '\0');
    // Each row holds three planes one after another, each with Side values. x above 0 costs two
    // bytes and x 0 costs one, so each plane line is 63 bytes.
    for (int y = 0; y < Side; ++y)
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < Side; ++x) {
                // A run of one lets any value follow; a dark value stands for itself.
                if (x > 0) out += '\xC1';
                // Shade plus plane is an int and can pass 255, so it wraps in the cast to char.
                out += static_cast<char>(x > 0 ? Shade(x, y) + plane : 0x10);
            }
    return out;
}

std::string SunRaster() {
    std::string out;
    // Eight big-endian words make 32 bytes, which is the header length listed for this format. The
    // fifth word, Side * Side * 3 = 3072, equals the pixel bytes that follow.
    for (const uint32_t value :
         {0x59A66A95u, uint32_t{Side}, uint32_t{Side}, 24u, uint32_t{Side * Side * 3}, 1u, 0u, 0u})
        Put32(out, value, true);
    // Three bytes a pixel, 96 a row, written row after row.
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side * 3; ++x) out += static_cast<char>(Shade(x, y));
    return out;
}

std::string SiliconGraphics() {
    std::string out;
    // The value 474 that HeaderFieldsSize checks in the first two bytes. The four words that
    // follow put width and height at bytes 6 and 8, where it reads them. The header is 20 bytes,
    // padded to 512.
    Put16(out, 474, true);
    out += std::string("\x00\x01", 2);
    for (const unsigned value : {3u, unsigned{Side}, unsigned{Side}, 3u}) Put16(out, value, true);
    Put32(out, 0, true);
    Put32(out, 255, true);
    out.resize(512, '\0');
    // The channels are whole planes of Side * Side bytes each, one after another, not interleaved
    // by pixel.
    for (int channel = 0; channel < 3; ++channel)
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) out += static_cast<char>(Shade(x, y) + channel);
    return out;
}

std::string DirectDrawSurface() {
    std::string out = "DDS ";
    // The header parts come to 4 + 20 + 52 + 36 = 112 bytes, padded to 128. Height at byte 12 and
    // width at byte 16 are where HeaderFieldsSize reads them. Side * 4 = 128 is one row's bytes.
    for (const uint32_t value : {124u, 0x100Fu, uint32_t{Side}, uint32_t{Side}, Side * 4u})
        Put32(out, value, false);
    out += std::string(4 * 13, '\0');
    for (const uint32_t value :
         {32u, 0x41u, 0u, 32u, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u, 0x1000u})
        Put32(out, value, false);
    out.resize(128, '\0');
    // Four bytes a pixel, with Shade giving each one.
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side * 4; ++x) out += static_cast<char>(Shade(x, y));
    return out;
}

std::string XBitmap() {
    std::string out = "#define cut_width " + std::to_string(Side) + "\n#define cut_height " +
                      std::to_string(Side) + "\nstatic char cut_bits[] = {\n";
    // Side * Side / 8 = 128 values, one bit a pixel. Every third value, starting from i 0, is
    // 0x0f.
    for (int i = 0; i < Side * Side / 8; ++i) out += (i % 3 ? "0x5a," : "0x0f,");
    return out + "};\n";
}

std::string Koala() {
    std::string out("\x00\x60", 2);
    // Two bytes and then 10001 bytes of i * 13 wrapped to a byte, 10003 in all. The first two are
    // what the header length for this format counts.
    for (int i = 0; i < 10001; ++i) out += static_cast<char>(i * 13);
    return out;
}

std::string DrHalo() {
    std::string out;
    // Three little-endian words make 6 bytes, the header length listed for this format.
    for (const unsigned value : {unsigned{Side}, unsigned{Side}, 0u}) Put16(out, value, false);
    for (int y = 0; y < Side; ++y) {
        // The length word Side + 2 covers the bytes after it in the row: the byte Side, the Side
        // masked values and the closing zero, which makes 36 bytes a row with the word.
        Put16(out, Side + 2, false);
        out += static_cast<char>(Side);
        // The mask keeps every value below 0x80.
        for (int x = 0; x < Side; ++x) out += static_cast<char>(Shade(x, y) & 0x7F);
        out += '\0';
    }
    return out;
}

// Writes the big-endian data length, then the type and data, then the CRC-32 of type and data
// together. Chunk("MEND", "") is therefore 12 bytes.
std::string Chunk(const std::string& type, const std::string& data) {
    std::string out;
    Put32(out, static_cast<uint32_t>(data.size()), true);
    std::string body = type + data;
    out += body;
    Put32(out,
          FreeImage_ZLibCRC32(0, reinterpret_cast<BYTE*>(body.data()),
                              static_cast<DWORD>(body.size())),
          true);
    return out;
}

std::string InterchangeFile() {
    std::string header;
    // The BMHD data is 20 bytes, with width and height first, where IffSize reads them.
    for (const unsigned value : {unsigned{Side}, unsigned{Side}, 0u, 0u})
        Put16(header, value, true);
    header += std::string("\x01\x00\x00\x00", 4);
    Put16(header, 0, true);
    header += std::string("\x01\x01", 2);
    Put16(header, Side, true);
    Put16(header, Side, true);
    std::string body;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side / 8; ++x) body += static_cast<char>(Shade(x, y));
    std::string form = "ILBM";
    // No pad byte is written. The readers here skip one after an odd length, so this works only
    // because 20, 6 and 128 are even.
    for (const auto& [type, data] : {std::pair<std::string, std::string>{"BMHD", header},
                                     {"CMAP", std::string("\x00\x00\x00\xFF\xFF\xFF", 6)},
                                     {"BODY", body}}) {
        form += type;
        Put32(form, static_cast<uint32_t>(data.size()), true);
        form += data;
    }
    // FORM, then the length of all that follows it. The 40-byte header-only cut ends right after
    // BMHD (12 + 8 + 20).
    std::string out = "FORM";
    Put32(out, static_cast<uint32_t>(form.size()), true);
    return out + form;
}

// The PNG's chunks inside a MNG stream.
std::string MultipleNetworkGraphics(const std::string& png) {
    std::string header;
    // Seven words make 28 bytes of MHDR data, so the MHDR chunk is 40 bytes.
    for (const uint32_t value : {uint32_t{Side}, uint32_t{Side}, 1u, 0u, 0u, 0u, 1u})
        Put32(header, value, true);
    // substr(8) drops the PNG's 8-byte signature so its chunks follow MHDR. The 8 bytes of
    // signature and the 40 of MHDR make 48, the header length listed for MNG. MHDR's type sits at
    // byte 12, where HeaderFieldsSize looks for it.
    return std::string("\x8AMNG\r\n\x1A\n", 8) + Chunk("MHDR", header) + png.substr(8) +
           Chunk("MEND", "");
}

// Sent through the pipe as raw bytes, so it holds only plain values and a fixed message buffer,
// never pointers or strings.
struct ChildLoad {
    bool ended = false;     // the child finished within the time
    bool exitedOk = false;  // ... and ended normally, not by a signal or a sanitizer
    // Stays -1 unless a report arrives.
    int result = -1;
    // The loaded width. For the uncut file it is the reference that partial loads must match.
    int width = 0;
    // Zero-filled, so an empty string means the loader gave no message.
    char message[256] = {};
};

// LoadPictureBitmap in a child process, which reports through a pipe.
ChildLoad LoadInChild(const std::string& path) {
    // Returned unchanged, with ended false, when the pipe cannot be made.
    ChildLoad load;
    int ends[2];
    if (::pipe(ends) != 0) return load;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The child's report is written whole, so the parent either reads exactly
        // sizeof(ChildLoad) bytes or treats the load as not ended.
        ChildLoad report;
        const char* message = nullptr;
        FIBITMAP* bitmap = nullptr;
        int height = 0;
        report.result = LoadPictureBitmap(path.c_str(), &message, &bitmap, &report.width, &height);
        // strncpy stops at 255 bytes, and the zeroed array keeps the last byte as the terminator.
        if (message != nullptr) std::strncpy(report.message, message, sizeof report.message - 1);
        FreePictureBitmap(bitmap);
        // Exit status 0 only when the full report went through. _exit skips the exit handlers and
        // stdio flushing of the copied test program.
        const bool written = ::write(ends[1], &report, sizeof report) == sizeof report;
        ::_exit(written ? 0 : 1);
    }
    ::close(ends[1]);
    // The parent closes its write end first, so a child that dies without writing leaves end of
    // file. poll then returns early and read gets 0 bytes, instead of the parent waiting the full
    // 20 seconds.
    pollfd waiting{ends[0], POLLIN, 0};
    if (::poll(&waiting, 1, ChildSeconds * 1000) == 1 &&
        ::read(ends[0], &load, sizeof load) == sizeof load)
        load.ended = true;
    ::close(ends[0]);
    // Killed before waitpid, which would otherwise block on a load that never ends.
    if (!load.ended) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal, or one that exits with 1 after a short write, leaves this false.
    load.exitedOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return load;
}

class PictureCutShortTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Loads the built-in language so that loader messages and
        // GetLanguageText("_PICTURE_CUT_SHORT") resolve to text.
        LoadLanguageText(BuiltInLanguageText());
        // The process id in the folder name keeps simultaneous runs from sharing files.
        m_folder = fs::path(::testing::TempDir()) / ("picture_cut_" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        fs::remove_all(m_folder);
        EngineTest::TearDown();
    }
    // Creates or overwrites the file. The stream closes at the end of the statement, before the
    // path is used.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_folder;
};

TEST_F(PictureCutShortTest, EveryOfferedFormatCutShortLoadsInPartOrIsRefused) {
    // The bytes before the picture data of each format's fixture.
    const std::map<FREE_IMAGE_FORMAT, size_t> headerBytes = {
        {FIF_BMP, 54}, {FIF_ICO, 22},    {FIF_JPEG, 20}, {FIF_JNG, 36},   {FIF_KOALA, 2},
        {FIF_IFF, 40}, {FIF_MNG, 48},    {FIF_PBM, 9},   {FIF_PBMRAW, 9}, {FIF_PCX, 128},
        {FIF_PGM, 13}, {FIF_PGMRAW, 13}, {FIF_PNG, 33},  {FIF_PPM, 13},   {FIF_PPMRAW, 13},
        {FIF_RAS, 32}, {FIF_TARGA, 18},  {FIF_TIFF, 8},  {FIF_WBMP, 4},   {FIF_PSD, 26},
        {FIF_CUT, 6},  {FIF_XBM, 40},    {FIF_XPM, 9},   {FIF_DDS, 128},  {FIF_GIF, 13},
        {FIF_HDR, 64}, {FIF_SGI, 512},   {FIF_EXR, 64},  {FIF_J2K, 40},   {FIF_JP2, 40},
        {FIF_PFM, 12}, {FIF_WEBP, 30},   {FIF_JXR, 32},
    };
    // No small picture of these can be made here: a Kodak Photo CD image is hundreds of
    // kilobytes at fixed places, a camera's raw file needs a camera, a Macintosh picture is a
    // program of drawing operations, and the image library here cannot write a JPEG XR file.
    const FREE_IMAGE_FORMAT withoutFixture[] = {FIF_PCD, FIF_RAW, FIF_PICT, FIF_JXR};
    // The bytes of a PNG written by the support code, fed to the MNG fixture.
    const std::string png = Bytes(WriteTestPng(m_folder / "for-mng.png", Side, Side));
    // Formats the library can read but not write, each built by a generator instead of
    // FreeImage_Save.
    const std::map<FREE_IMAGE_FORMAT, std::function<std::string()>> handMade = {
        {FIF_PCX, Pcx},
        {FIF_RAS, SunRaster},
        {FIF_SGI, SiliconGraphics},
        {FIF_DDS, DirectDrawSurface},
        {FIF_XBM, XBitmap},
        {FIF_KOALA, Koala},
        {FIF_CUT, DrHalo},
        {FIF_IFF, InterchangeFile},
        {FIF_MNG, [&] { return MultipleNetworkGraphics(png); }},
        {FIF_PSD, [] { return PsdBytes(Side, Side); }},
    };

    // Counts formats whose uncut file loaded cleanly.
    int covered = 0;
    // Format ids run from 0 to FreeImage_GetFIFCount() - 1.
    for (int f = 0; f < FreeImage_GetFIFCount(); ++f) {
        const auto format = static_cast<FREE_IMAGE_FORMAT>(f);
        if (!FreeImage_FIFSupportsReading(format)) continue;
        if (std::find(std::begin(withoutFixture), std::end(withoutFixture), format) !=
            std::end(withoutFixture))
            continue;
        const std::string name = FreeImage_GetFormatFromFIF(format);
        const char* extensions = FreeImage_GetFIFExtensionList(format);
        // Keeps the first extension in the comma-separated list: for "tif,tiff", strcspn gives 3
        // and the extension is "tif". A list with no comma is kept whole.
        const std::string extension(extensions, std::strcspn(extensions, ","));
        const std::string whole = (m_folder / ("whole." + extension)).string();
        // Both branches leave the file at whole, because Write builds the same path from the same
        // name.
        if (handMade.count(format) != 0) {
            Write("whole." + extension, handMade.at(format)());
        } else {
            ASSERT_TRUE(FreeImage_Save(format, PhotoFor(format).get(), whole.c_str(), 0))
                << name << ": no fixture for an offered format";
        }
        // Every tested format needs a listed header length, so a newly readable format fails here
        // until it has one.
        ASSERT_EQ(1u, headerBytes.count(format)) << name;
        const std::string bytes = Bytes(whole);
        const ChildLoad sound = LoadInChild(whole);
        // The uncut file must load without a crash or hang, with result Ok and no message.
        ASSERT_TRUE(sound.ended && sound.exitedOk) << name;
        ASSERT_EQ(Ok, sound.result) << name << ": " << sound.message;
        EXPECT_STREQ("", sound.message) << name;
        ++covered;

        const struct {
            const char* cut;
            size_t length;
        } cuts[] = {
            {"half", bytes.size() / 2},
            {"one byte", 1},
            {"header only", std::min(headerBytes.at(format), bytes.size() - 1)},
        };
        for (const auto& cut : cuts) {
            // The cut length in the name keeps the cuts apart. Two cuts of equal length share one
            // file, with the same bytes.
            const std::string path =
                Write(std::string("cut-") + std::to_string(cut.length) + "." + extension,
                      bytes.substr(0, cut.length));
            const ChildLoad load = LoadInChild(path);
            const std::string where = name + ", " + cut.cut;
            EXPECT_TRUE(load.ended) << where << ": the load did not end";
            EXPECT_TRUE(load.exitedOk) << where << ": the load crashed";
            // A crash or hang has already failed the case, and its report would be empty.
            if (!load.ended || !load.exitedOk) continue;
            // Loaded as far as it can be read, with a warning, or refused with a reason.
            EXPECT_NE(std::string(load.message), "") << where << ": result " << load.result;
            // The PSD reader crashed on a file cut short: such files are refused before it.
            if (format == FIF_PSD && cut.length > 1) {
                // For PSD, every cut longer than one byte must give exactly this message. The
                // one-byte cut is not held to it.
                EXPECT_EQ(GetLanguageText("_PICTURE_CUT_SHORT"), load.message) << where;
            }
            if (load.result == Ok) {
                // A partial load keeps the file's full width, not a width shrunk to the rows it
                // read.
                EXPECT_EQ(sound.width, load.width) << where;
            }
        }
    }
    // Fails if the loop skips most formats, for example when few report that they can be read.
    EXPECT_GE(covered, 30);
}

}  // namespace
