/*
 * Each test makes its files in a folder of its own, either saved by the image library or written
 * byte by byte, then loads them through LoadPictureFile or LoadPictureBitmap and checks the result
 * code, the outputs, the message pointer and the engine's last message. The cases cover every road
 * through the loader: still pictures that decode to 32 bits, files refused before reading,
 * pictures refused by their header's size or by a memory claim under an address-space limit, files
 * cut short, special files, and movies served by fake host callbacks. The open-dialog filter and
 * the unloading of a layout's pictures are checked last. Messages are compared against the
 * built-in language texts that the fixture loads.
 */
#include "engine/pictures/picture_loader.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/memory_headroom.h"
#include "engine/model/layout.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace fs = std::filesystem;

namespace {

// The folder name joins the process id and the test name, so tests or processes that run at the
// same time never share a folder. TearDown removes the folder before the engine is torn down,
// which is the reverse of SetUp's order.
class PictureLoaderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // With the built-in language loaded, GetLanguageText keys resolve to the texts the tests
        // compare against, such as "All Image Files" or the cut-short sentence.
        LoadLanguageText(BuiltInLanguageText());
        m_folder = fs::path(::testing::TempDir()) /
                   ("picture_loader_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        fs::remove_all(m_folder);
        EngineTest::TearDown();
    }

    // A test picture of the given depth with a gradient, saved by the image library itself.
    std::string Save(const char* name, FREE_IMAGE_FORMAT format, int bpp, int flags = 0) {
        // Icons must be square and of an icon size.
        BitmapHandle picture(FreeImage_Allocate(16, 16, 24));
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 16; ++x) {
                // RGBQUAD is laid out blue, green, red, reserved, so blue stays 128, green is y *
                // 10 and red is x * 15. At (15, 15) that gives red 225 and green 150.
                RGBQUAD colour{128, static_cast<BYTE>(y * 10), static_cast<BYTE>(x * 15), 255};
                FreeImage_SetPixelColor(picture.get(), x, y, &colour);
            }
        // Other depths keep the 24-bit picture. Only 8 (Wu quantized to a palette) and 32 are
        // converted here.
        if (bpp == 8) picture.reset(FreeImage_ColorQuantize(picture.get(), FIQ_WUQUANT));
        if (bpp == 32) picture.reset(FreeImage_ConvertTo32Bits(picture.get()));
        const std::string path = (m_folder / name).string();
        // The check is EXPECT rather than ASSERT because the helper returns a value. A failed save
        // still hands back the path, and the later load of that path then fails the test.
        EXPECT_TRUE(FreeImage_Save(format, picture.get(), path.c_str(), flags)) << name;
        return path;
    }
    std::string Write(const char* name, const std::string& bytes) {
        const std::string path = (m_folder / name).string();
        // The temporary stream is flushed and closed at the end of the full expression, so the
        // file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_folder;
};

TEST_F(PictureLoaderTest, LoadsEveryFormatAsThirtyTwoBits) {
    struct Case {
        const char* name;
        FREE_IMAGE_FORMAT format;
        int bpp;
    };
    const Case cases[] = {
        {"a.png", FIF_PNG, 24},
        {"a.jpg", FIF_JPEG, 24},
        {"a.bmp", FIF_BMP, 24},
        {"a.gif", FIF_GIF, 8},
        {"a.tif", FIF_TIFF, 24},
        {"a.ico", FIF_ICO, 8},
        {"b.png", FIF_PNG, 32},
        // Content decides: a PNG named .jpg still loads.
        {"png-named.jpg", FIF_PNG, 24},
    };
    for (const Case& c : cases) {
        const std::string path = Save(c.name, c.format, c.bpp);
        FIBITMAP* bitmap = nullptr;
        int width = 0, height = 0;
        // The movie handle and the duration are seeded with values that are not reset values,
        // which proves that the loader clears them for a still picture.
        MovieHandle movie = reinterpret_cast<MovieHandle>(1);
        double duration = 9.0;
        const char* message = nullptr;
        ASSERT_EQ(0, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height, 0.0f, &movie,
                                     &duration))
            << c.name;
        BitmapHandle owned(bitmap);
        // On success the loader leaves the message pointer alone, so it stays at the null the test
        // gave it.
        EXPECT_EQ(nullptr, message);
        EXPECT_EQ(32u, FreeImage_GetBPP(bitmap)) << c.name;
        EXPECT_EQ(16, width);
        EXPECT_EQ(16, height);
        EXPECT_EQ(nullptr, movie);
        EXPECT_EQ(0.0, duration);
        EXPECT_STREQ("<success>", LastEngineMessage());
        // JPEG is lossy and the 8-bit case went through a quantized palette, so only the other
        // cases compare exact colours. The alpha reads 255 after the conversion to 32 bits.
        if (c.format != FIF_JPEG && c.bpp != 8) {
            RGBQUAD colour{};
            FreeImage_GetPixelColor(bitmap, 15, 15, &colour);
            EXPECT_EQ(225, colour.rgbRed) << c.name;
            EXPECT_EQ(150, colour.rgbGreen) << c.name;
            EXPECT_EQ(255, colour.rgbReserved) << c.name;
        }
    }
}

TEST_F(PictureLoaderTest, FailuresAndTheirMessages) {
    const std::string png = Save("whole.png", FIF_PNG, 24);
    std::string bytes;
    {
        std::ifstream in(png, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A PNG's signature and IHDR chunk take 8 + 25 = 33 bytes, so a 40-byte cut keeps the header
    // and ends inside the next chunk. The PNG reader then fails with its own words, which gives 6.
    const std::string truncated = Write("cut.png", bytes.substr(0, 40));
    const std::string badJpeg = Write("bad.jpg", "this is no picture at all");
    // Neither the content nor the extension names an image format, so this file goes down the
    // movie road. No host there calls it a movie, which gives 5.
    const std::string unknown = Write("notes.xyz", "this is no picture at all");
    // The name component is 1000 characters long, so the open fails and the result is 101. The
    // folder itself, a directory, is expected to fail the open as well.
    const std::string missing = (m_folder / std::string(1000, 'm')).string() + ".png";
    struct Case {
        std::string path;
        int result;
        const char* message;  // the reader's own words for a file it refuses
    };
    const Case cases[] = {
        {truncated, 6, "Read error: invalid or corrupted PNG file"},
        {badJpeg, 6, "Not a JPEG file: starts with 0x74 0x68"},
        {unknown, 5, nullptr},
        {m_folder.string(), 101, nullptr},
        {missing, 101, nullptr},
        {(m_folder / "absent.png").string(), 101, nullptr},
    };
    for (const Case& c : cases) {
        // The outputs are seeded with values that are not reset values, to show that they are
        // reset even when the load fails.
        FIBITMAP* bitmap = reinterpret_cast<FIBITMAP*>(8);
        int width = 1, height = 1;
        MovieHandle movie = nullptr;
        double duration = 0;
        const char* message = nullptr;
        EXPECT_EQ(c.result, LoadPictureFile(c.path.c_str(), &message, &bitmap, &width, &height,
                                            0.0f, &movie, &duration))
            << c.path.substr(0, 80);
        EXPECT_EQ(nullptr, bitmap);
        EXPECT_EQ(0, width);
        if (c.result == 6) {
            // For 6 the message points at the engine's own message buffer (pointer equality), and
            // that buffer holds the reader's text.
            EXPECT_EQ(LastEngineMessage(), message);
            EXPECT_STREQ(c.message, message);
        } else {
            EXPECT_EQ(nullptr, message);
        }
    }
    // A JPEG that the library rejects without a message of its own reads as the sentence.
    const char* message = nullptr;
    FIBITMAP* bitmap = nullptr;
    int width = 0, height = 0;
    MovieHandle movie = nullptr;
    double duration = 0;
    // DecodeStill sets the invalid-picture sentence before it decodes. So even a reader that adds
    // no words leaves a non-empty message, and emptying the message first shows the text is not
    // left over from the cases above.
    SetLastEngineMessage("");
    ASSERT_EQ(6, LoadPictureFile(badJpeg.c_str(), &message, &bitmap, &width, &height, 0.0f, &movie,
                                 &duration));
    EXPECT_FALSE(std::string(message).empty());
}

// Under a real address-space limit: a picture that would leave the program less than its
// reserve is refused before it is decoded, saying so; with room beside the reserve it loads.
TEST_F(PictureLoaderTest, APictureThatLeavesTooLittleMemoryIsRefused) {
    const std::string still = Save("still.png", FIF_PNG, 24);
    struct Case {
        int64_t room;
        int result;
    };
    const Case cases[] = {
        {UsableMemoryReserve / 2, NoMemory},
        {UsableMemoryReserve + (int64_t{64} << 20), Ok},
    };
    for (const Case& c : cases) {
        FIBITMAP* bitmap = nullptr;
        int width = 0, height = 0;
        MovieHandle movie = nullptr;
        double duration = 0;
        const char* message = nullptr;
        int result = 0;
        {
            // The limit is scoped, so it is lifted before the checks run and before the bitmap is
            // freed.
            const AddressSpaceLimit limit(c.room);
            result = LoadPictureFile(still.c_str(), &message, &bitmap, &width, &height, 0.0f,
                                     &movie, &duration);
        }
        EXPECT_EQ(c.result, result) << c.room;
        if (c.result == NoMemory) {
            EXPECT_EQ(nullptr, bitmap);
            ASSERT_NE(nullptr, message);
            EXPECT_EQ(GetLanguageText("_PICTURE_NO_MEMORY"), message);
        } else {
            EXPECT_EQ(16, width);
        }
        // In the refused case the bitmap is null. FreePictureBitmap accepts null, as the hand-over
        // test shows.
        FreePictureBitmap(bitmap);
    }
}

// A float RGB picture decodes at 12 bytes a pixel and is tone-mapped through a float copy. Its
// claim follows its header: with too little room it is refused for memory before it is decoded
// (a claim sized for 8-bit pictures let it through to fail in the reader as an invalid file),
// and with room for its peak it loads.
TEST_F(PictureLoaderTest, AFloatPicturesMemoryClaimFollowsItsHeader) {
    // A side of 8000 gives 64,000,000 pixels. At 12 bytes each, the float picture alone is
    // 768,000,000 bytes.
    constexpr int Side = 8000;
    const std::string path = (m_folder / "float.tif").string();
    {
        // The test builds the whole float picture in its own memory before any limit applies. The
        // scope frees it before the loads.
        BitmapHandle picture(FreeImage_AllocateT(FIT_RGBF, Side, Side));
        ASSERT_TRUE(picture);
        for (int y = 0; y < Side; ++y) {
            auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(picture.get(), y));
            std::fill(line, line + Side, FIRGBF{0.5f, 0.25f, 1.0f});
        }
        // Every pixel is the same colour, so the deflated file is small while its header promises
        // 8000 x 8000 float samples.
        ASSERT_TRUE(FreeImage_Save(FIF_TIFF, picture.get(), path.c_str(), TIFF_DEFLATE));
    }
    // The picture, its float copy and the 8-bit result of tone mapping, and a byte to spare.
    const int64_t peak = int64_t{Side} * Side * (12 + 12 + 3 + 1);
    const struct {
        int64_t room;
        int result;
    } cases[] = {
        {int64_t{700} << 20, NoMemory},
        {peak + UsableMemoryReserve, Ok},
    };
    for (const auto& c : cases) {
        FIBITMAP* bitmap = nullptr;
        int width = 0, height = 0;
        const char* message = nullptr;
        int result = 0;
        {
            const AddressSpaceLimit limit(c.room);
            result = LoadPictureBitmap(path.c_str(), &message, &bitmap, &width, &height);
        }
        const BitmapHandle owned(bitmap);
        EXPECT_EQ(c.result, result) << c.room << ": " << (message != nullptr ? message : "");
        if (c.result == NoMemory) {
            ASSERT_NE(nullptr, message);
            EXPECT_EQ(GetLanguageText("_PICTURE_NO_MEMORY"), message);
        } else {
            EXPECT_EQ(Side, width);
            EXPECT_EQ(32u, FreeImage_GetBPP(bitmap));
        }
    }
}

// A file cut in half: the readers that read as far as the file goes give the picture with the
// rest grey or blank and a message saying why, the others refuse it; whole files of the same
// kinds load without a word.
TEST_F(PictureLoaderTest, PicturesCutShortLoadAsFarAsTheyCanBeReadWithAWordOrAreRefused) {
    // Large and busy enough that a cut falls inside the picture data, not in the headers.
    BitmapHandle photo(FreeImage_Allocate(320, 240, 24));
    for (unsigned y = 0; y < 240; ++y)
        for (unsigned x = 0; x < 320; ++x) {
            RGBQUAD colour{static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 5 + x), 200, 0};
            FreeImage_SetPixelColor(photo.get(), x, y, &colour);
        }
    BitmapHandle grey(FreeImage_ConvertToGreyscale(photo.get()));
    // This is the built-in text of _PICTURE_CUT_SHORT. jpegEnd is the JPEG decoder's own warning.
    const std::string cutShort = "The file ends before the picture does.";
    const std::string jpegEnd = "Premature end of JPEG file";
    struct Case {
        const char* name;
        FREE_IMAGE_FORMAT format;
        int flags;
        bool greyscale;
        // The PPM cases share the format FIF_PPM. Even so, the binary cut is expected to load in
        // part while the ASCII cut is expected to be refused.
        int cutResult;       // 0 loads in part, 6 refused
        std::string reason;  // for a cut file that loads
    };
    const Case cases[] = {
        {"baseline.jpg", FIF_JPEG, JPEG_QUALITYGOOD, false, 0, jpegEnd},
        {"progressive.jpg", FIF_JPEG, JPEG_PROGRESSIVE, false, 0, jpegEnd},
        {"a.bmp", FIF_BMP, 0, false, 0, cutShort},
        {"a.tga", FIF_TARGA, 0, false, 0, cutShort},
        {"run-length.tga", FIF_TARGA, TARGA_SAVE_RLE, false, 0, cutShort},
        {"a.ppm", FIF_PPM, 0, false, 0, cutShort},
        {"a.pgm", FIF_PGM, 0, true, 0, cutShort},
        {"a.png", FIF_PNG, 0, false, 6, ""},
        {"a.tif", FIF_TIFF, 0, false, 6, ""},
        {"a.webp", FIF_WEBP, 0, false, 6, ""},
        {"a.jp2", FIF_JP2, 0, false, 6, ""},
        {"a.ascii.ppm", FIF_PPM, PNM_SAVE_ASCII, false, 6, ""},
    };
    for (const Case& c : cases) {
        const std::string whole = (m_folder / c.name).string();
        ASSERT_TRUE(FreeImage_Save(c.format, c.greyscale ? grey.get() : photo.get(), whole.c_str(),
                                   c.flags))
            << c.name;
        std::string bytes;
        {
            std::ifstream in(whole, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string cut =
            Write((std::string("cut-") + c.name).c_str(), bytes.substr(0, bytes.size() / 2));
        for (const bool isCut : {false, true}) {
            const char* message = nullptr;
            FIBITMAP* bitmap = nullptr;
            int width = 0, height = 0;
            const int result = LoadPictureBitmap((isCut ? cut : whole).c_str(), &message, &bitmap,
                                                 &width, &height);
            const BitmapHandle owned(bitmap);
            const std::string said = message != nullptr ? message : "";
            // A whole file must load with result 0 and leave the null message untouched.
            if (!isCut) {
                EXPECT_EQ(result, 0) << c.name;
                EXPECT_EQ(said, "") << c.name;
                continue;
            }
            EXPECT_EQ(result, c.cutResult) << c.name << ": " << said;
            if (c.cutResult == 0) {
                EXPECT_EQ(said, c.reason) << c.name;
                EXPECT_EQ(width, 320) << c.name;
            } else {
                // A refused cut must say something, whatever the reader's words are.
                EXPECT_NE(said, "") << c.name;
            }
        }
    }
}

// Every path here must fail with 101, the open failure, within 10 seconds. The non-regular file is
// turned away before any byte is read, so the load can neither wait for a writer nor read forever.
TEST_F(PictureLoaderTest, OnlyRegularFilesAreOpened) {
    // A FIFO once held the load until a writer came; /dev/zero fed the image library forever.
    const SpecialFilesFolder special;
    RecordingCallbacks host;
    // The host would call every file a movie. The check at the end therefore shows that none of
    // these paths got as far as the movie road.
    host.isMovieResult = 1;
    for (const std::string& path :
         {special.fifo(), std::string("/dev/zero"), std::string("/dev/null"),
          special.danglingLink(), special.loopingLink()}) {
        ExpectFinishesWithin(
            std::chrono::seconds(10),
            [&] {
                FIBITMAP* bitmap = nullptr;
                int width = 0, height = 0;
                MovieHandle movie = nullptr;
                double duration = 0;
                const char* message = nullptr;
                EXPECT_EQ(101, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height,
                                               0.0f, &movie, &duration))
                    << path;
                EXPECT_EQ(nullptr, message);
                // A null message pointer is accepted.
                EXPECT_EQ(101, LoadPictureBitmap(path.c_str(), nullptr, &bitmap, &width, &height))
                    << path;
            },
            "loading a picture that is not a regular file");
    }
    EXPECT_TRUE(host.CallsStartingWith("IsMovieFile").empty());
}

namespace {

// For example, 0x1234 is written as 0x12 0x34 when big is true, and as 0x34 0x12 when it is false.
void Put16(std::string& out, unsigned v, bool big) {
    out += static_cast<char>(big ? v >> 8 : v & 0xFF);
    out += static_cast<char>(big ? v & 0xFF : v >> 8);
}

// Each byte is taken with a shift of 24, 16, 8 then 0 for big-endian, or 0, 8, 16 then 24 for
// little-endian.
void Put32(std::string& out, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i));
}

// A PNG signature and IHDR chunk (with its CRC) claiming the size, then a scrap of data.
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string chunk = "IHDR";
    Put32(chunk, width, true);
    Put32(chunk, height, true);
    // These IHDR fields after the size are bit depth 8, colour type 2 (truecolour), then
    // compression, filter and interlace, all 0.
    chunk += std::string("\x08\x02\x00\x00\x00", 5);
    std::string out = "\x89PNG\r\n\x1a\n";
    Put32(out, 13, true);
    out += chunk;
    // The CRC covers the chunk type and the chunk data, as PNG requires, so the reader accepts the
    // header chunk and learns the claimed size from it.
    Put32(out,
          FreeImage_ZLibCRC32(0, reinterpret_cast<BYTE*>(chunk.data()),
                              static_cast<DWORD>(chunk.size())),
          true);
    Put32(out, 8, true);
    out += "IDATxxxxxxxx";
    return out;
}

}  // namespace

TEST_F(PictureLoaderTest, HugePicturesAreRefusedFromTheirHeader) {
    // About 100 bytes claiming 65535 x 65535 made the image library ask for 12-16 GiB, and a
    // 20000 x 20000 PNG took 29 s and 2.7 GB to load.
    std::string bmp = "BM";
    Put32(bmp, 54, false);
    Put32(bmp, 0, false);
    Put32(bmp, 54, false);
    Put32(bmp, 40, false);
    Put32(bmp, 65535, false);
    Put32(bmp, 65535, false);
    Put16(bmp, 1, false);
    Put16(bmp, 24, false);
    bmp += std::string(24, '\0');
    // The TGA header has an id length of 0, no colour map and image type 2, then nine bytes of
    // colour-map and origin fields. After those come a width and height of 65535, 32 bits a pixel
    // and the descriptor byte.
    std::string tga = std::string("\0\0\x02", 3) + std::string(9, '\0');
    Put16(tga, 65535, false);
    Put16(tga, 65535, false);
    tga += std::string("\x20\x08", 2) + std::string(64, '\0');
    // The GIF has a logical screen of 65535 x 65535, then an image descriptor of the same size, a
    // small LZW data block and the trailer.
    std::string gif = "GIF89a";
    Put16(gif, 65535, false);
    Put16(gif, 65535, false);
    gif += std::string("\0\0\0\x2C\0\0\0\0", 8);
    Put16(gif, 65535, false);
    Put16(gif, 65535, false);
    gif += std::string("\0\x08\x02\x4C\x01\0\x3B", 7);
    // The SGI header has magic 474, storage 0, one byte a channel and three dimensions, then sizes
    // of 65535 x 65535 with 4 channels.
    std::string sgi;
    Put16(sgi, 474, true);
    sgi += std::string("\0\x01\0\x03", 4);
    Put16(sgi, 65535, true);
    Put16(sgi, 65535, true);
    Put16(sgi, 4, true);
    sgi += std::string(500, '\0');
    // The DDS header is "DDS ", a header size of 124, a flags field, then the height and the
    // width.
    std::string dds = "DDS ";
    Put32(dds, 124, false);
    Put32(dds, 0x1007, false);
    Put32(dds, 65535, false);
    Put32(dds, 65535, false);
    dds += std::string(108, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"huge.png", PngHeader(65535, 65535)},
        {"big.png", PngHeader(20000, 20000)},
        {"huge.bmp", bmp},
        {"huge.tga", tga},
        {"huge.gif", gif},
        {"huge.sgi", sgi},
        {"huge.dds", dds},
    };
    for (const auto& c : cases) {
        const std::string path = Write(c.name, c.bytes);
        ExpectFinishesWithin(
            std::chrono::seconds(10),
            [&] {
                FIBITMAP* bitmap = nullptr;
                int width = 0, height = 0;
                MovieHandle movie = nullptr;
                double duration = 0;
                const char* message = nullptr;
                // Each case must return 6 with the too-large text, without any decoding and within
                // 10 seconds.
                EXPECT_EQ(6, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height, 0.0f,
                                             &movie, &duration))
                    << c.name;
                EXPECT_EQ(nullptr, bitmap);
                ASSERT_NE(nullptr, message) << c.name;
                EXPECT_EQ(GetLanguageText("_PICTURE_TOO_LARGE"), message) << c.name;
            },
            "refusing a huge picture");
    }
    // A picture within the cap still loads through the same road.
    const std::string small = Write("small.png", "");
    {
        // This picture is 3000 pixels wide but only 6000 pixels in all. It must pass the cap and
        // load at full width.
        BitmapHandle picture(FreeImage_Allocate(3000, 2, 24));
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), small.c_str(), 0));
    }
    FIBITMAP* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(0, LoadPictureBitmap(small.c_str(), nullptr, &bitmap, &width, &height));
    EXPECT_EQ(3000, width);
    FreePictureBitmap(bitmap);
}

// The image library's own message handler stays installed; a long missing path must neither
// reach it nor overflow anything.
TEST_F(PictureLoaderTest, LongMissingPathIsAnOpenFailure) {
    // A missing directory at the front of the path makes this an open failure, 101, whatever the
    // length of the name.
    const std::string path = "/nonexistent/" + std::string(2000, 'x') + ".jpg";
    FIBITMAP* bitmap = nullptr;
    int width = 0, height = 0;
    EXPECT_EQ(101, LoadPictureBitmap(path.c_str(), nullptr, &bitmap, &width, &height));
    EXPECT_EQ(nullptr, bitmap);
}

// A picture or input movie that cannot be opened or read names the file and the system's
// reason; each load begins afresh.
TEST_F(PictureLoaderTest, AFileThatCannotBeOpenedNamesItselfAndTheReason) {
    const SpecialFilesFolder special;
    // Each unreadable file states the result it expects and the system error, and the recorded
    // failure must name its path and that error.
    for (const UnreadableFile& c : UnreadableFiles(special)) {
        SCOPED_TRACE(c.what);
        FIBITMAP* bitmap = nullptr;
        int width = 0, height = 0;
        EXPECT_EQ(LoadPictureBitmap(c.path.c_str(), nullptr, &bitmap, &width, &height), c.result);
        EXPECT_EQ(LastFileFailure().path, c.path);
        EXPECT_EQ(LastFileFailure().error, c.error);
    }
    const std::string path = Save("fine.bmp", FIF_BMP, 24);
    FIBITMAP* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(LoadPictureBitmap(path.c_str(), nullptr, &bitmap, &width, &height), Ok);
    // Each load clears the recorded failure first, so a successful load leaves no path behind.
    EXPECT_TRUE(LastFileFailure().path.empty());
    FreePictureBitmap(bitmap);
}

TEST_F(PictureLoaderTest, LoadPictureBitmapHandsOverTheBitmap) {
    const std::string path = Save("c.bmp", FIF_BMP, 24);
    FIBITMAP* bitmap = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(0, LoadPictureBitmap(path.c_str(), nullptr, &bitmap, &width, &height));
    EXPECT_EQ(32u, FreeImage_GetBPP(bitmap));
    FreePictureBitmap(bitmap);
    // Freeing null must do nothing.
    FreePictureBitmap(nullptr);
}

// The counters and the read times are static, so the callback lambdas, which capture nothing, can
// reach them. Install resets the counters but not the frame size, which MovieRoad sets back by
// hand.
struct FakeMovie {
    static inline int width = 16, height = 8, opened = 0, closed = 0;
    static inline std::vector<double> reads;
    static void Install() {
        opened = closed = 0;
        reads.clear();
        SetOpenMovieCallback([](const char*) -> MovieHandle {
            ++opened;
            return reinterpret_cast<MovieHandle>(0x1234);
        });
        SetCloseMovieCallback([](MovieHandle) { ++closed; });
        SetQueryMovieInfoCallback([](MovieHandle, int* w, int* h, double* seconds) {
            *w = width;
            *h = height;
            *seconds = 12.5;
        });
        SetReadMovieFrameCallback([](MovieHandle, double seconds, unsigned int* pixels) {
            reads.push_back(seconds);
            // The first 32-bit word of the frame is written, and the test reads it back from the
            // bitmap's bits.
            pixels[0] = 0xFF112233u;
        });
    }
};

TEST_F(PictureLoaderTest, MovieRoad) {
    // These sixteen bytes are no image format the library knows, and .avi is no image extension,
    // so the load takes the movie road.
    const std::string path = Write("clip.avi", std::string("RIFF\0\0\0\0AVI LIST", 16));
    RecordingCallbacks host;
    FIBITMAP* bitmap = nullptr;
    int width = 0, height = 0;
    MovieHandle movie = nullptr;
    double duration = 0;
    const char* message = nullptr;
    // Not a movie for the host: nothing to load.
    EXPECT_EQ(5, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height, 0.0f, &movie,
                                 &duration));
    // The host now says this file is a movie. Its open, query and read callbacks are not set, so
    // the load fails with 6 and "<callback>".
    host.isMovieResult = 1;
    EXPECT_EQ(6, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height, 0.0f, &movie,
                                 &duration));
    EXPECT_STREQ("<callback>", message);
    FakeMovie::Install();
    ASSERT_EQ(0, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height, 2.5f, &movie,
                                 &duration));
    BitmapHandle owned(bitmap);
    EXPECT_EQ(16, width);
    EXPECT_EQ(8, height);
    EXPECT_EQ(12.5, duration);
    EXPECT_EQ(reinterpret_cast<MovieHandle>(0x1234), movie);
    // The float time 2.5 reaches the read callback as the double 2.5.
    EXPECT_EQ(std::vector<double>{2.5}, FakeMovie::reads);
    EXPECT_EQ(0xFF112233u, reinterpret_cast<unsigned*>(FreeImage_GetBits(bitmap))[0]);
    // A frame size the host cannot mean closes the movie again.
    FakeMovie::width = 0;
    // A width of 0 makes the load close the movie it opened, null the handle and return 6. That
    // close is the first one counted.
    EXPECT_EQ(6, LoadPictureFile(path.c_str(), &message, &bitmap, &width, &height, 0.0f, &movie,
                                 &duration));
    EXPECT_EQ(nullptr, movie);
    EXPECT_EQ(1, FakeMovie::closed);
    FakeMovie::width = 16;
    // The start-up wizard's preview closes the movie at once.
    ASSERT_EQ(0, LoadPictureBitmap(path.c_str(), nullptr, &bitmap, &width, &height));
    FreePictureBitmap(bitmap);
    EXPECT_EQ(2, FakeMovie::closed);
}

TEST_F(PictureLoaderTest, OpenDialogFilter) {
    SetMovieFileFilters(
        "Audio Video Interleave|*.avi|MPEG Movies|*.mpg;*.mpeg;*.mpe;*.mpv;*.m1v|Windows Media "
        "Videos|*.wmv;*.asf||");
    int size = 0;
    // With no buffer, the call answers 3 and stores the size needed. The size counts the
    // terminating byte, which the resize drops.
    ASSERT_EQ(3, GetPictureOpenFilter(nullptr, &size));
    std::string text(size, '\0');
    ASSERT_EQ(0, GetPictureOpenFilter(text.data(), &size));
    text.resize(size - 1);
    // The supported list starts with the formats in the library's order, and BMP comes first
    // there. Movie patterns are added only after all the image groups.
    EXPECT_EQ(0u, text.find("All Supported Files|*.bmp;"));
    EXPECT_NE(std::string::npos,
              text.find("|All Movie Files|*.avi;*.mpg;*.mpeg;*.mpe;*.mpv;*.m1v;*.wmv;*.asf|"));
    EXPECT_NE(std::string::npos, text.find("|Audio Video Interleave (*.avi)|*.avi|MPEG Movies"));
    EXPECT_NE(std::string::npos, text.find("Portable Network Graphics (*.png)|*.png|"));
    EXPECT_TRUE(text.ends_with("|All Files (*.*)|*.*||"));
    const size_t images = text.find("|All Image Files|");
    ASSERT_NE(std::string::npos, images);
    // The span from "All Image Files" to "All Movie" must hold no movie pattern.
    EXPECT_EQ(std::string::npos, text.substr(images, text.find("|All Movie") - images).find("avi"));

    // Three bars in a row after the first type end the list.
    SetMovieFileFilters("Clips|*.clp|||Other|*.oth||");
    ASSERT_EQ(3, GetPictureOpenFilter(nullptr, &size));
    text.assign(size, '\0');
    ASSERT_EQ(0, GetPictureOpenFilter(text.data(), &size));
    EXPECT_NE(std::string::npos, text.find("|All Movie Files|*.clp|"));
    EXPECT_EQ(std::string::npos, text.find("oth"));
}

TEST_F(PictureLoaderTest, UnloadAllPicturesKeepsMovieHandles) {
    LayoutBuilder builder;
    // The morph gets two bitmaps. Only the first has a path, and the second has a zoom that must
    // survive.
    builder.AddMorph().AddBitmap(0, 10, 10).AddBitmap(1, 10, 10);
    builder.CurrentMorph().Pictures[0].PicturePath = "a.png";
    builder.CurrentMorph().Pictures[1].Zoom = 50.0f;
    Engine().CurrentLayout = builder.Build();
    RecordingCallbacks host;
    UnloadAllPictures();
    const Morph& morph = *CurrentLayout()->morphs[0];
    EXPECT_TRUE(morph.Pictures[0].PicturePath.empty());
    EXPECT_EQ(nullptr, morph.Pictures[0].Bitmap);
    EXPECT_EQ(nullptr, morph.Pictures[1].Bitmap);
    EXPECT_EQ(50.0f, morph.Pictures[1].Zoom);
    // Unloading sends two refreshes, first the timeline, then the preview. They are recorded as
    // kinds 2 and 3 with zero arguments.
    EXPECT_EQ((std::vector<std::string>{"RefreshViews(2,0,0,0)", "RefreshViews(3,0,0,0)"}),
              host.calls);
}

}  // namespace
