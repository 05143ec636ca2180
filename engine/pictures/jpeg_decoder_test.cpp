/*
 * Checks that DecodeJpegTo32Bits gives byte for byte the pixels, size and pitch, and the engine
 * message, of the image library's accurate JPEG load followed by its 32-bit conversion. The cases
 * are baseline files with each chroma subsampling, progressive, grey and cut-short files. A
 * separate test checks that a file without frames fails with a message and leaves no bitmap. Each
 * case writes its own temporary file, named by process id and case name, and removes it at the
 * end.
 */
#include "engine/pictures/jpeg_decoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/core/file_handle.h"
#include "engine/core/regular_file.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

struct JpegCase {
    const char* name;
    int width;
    int height;
    bool grey;
    int saveFlags;
    int keepPercent;  // below 100: the file cut short there
};

class JpegDecoderTest : public EngineTest, public ::testing::WithParamInterface<JpegCase> {};

// A photo-like picture: smooth gradients with grain, so that rounding in every stage shows.
std::string SaveJpeg(const JpegCase& c) {
    BitmapHandle picture(FreeImage_Allocate(c.width, c.height, 24));
    // The fixed seed writes the same picture on every run, so a mismatch repeats.
    std::mt19937 rng(11);
    for (int y = 0; y < c.height; ++y) {
        BYTE* line = FreeImage_GetScanLine(picture.get(), y);
        for (int x = 0; x < c.width; ++x) {
            // Masking wraps a sum past 255. For example, 250 plus noise 20 gives 270 & 255 = 14,
            // which adds sharp edges next to the gradients.
            line[3 * x] = static_cast<BYTE>((x * 255 / c.width + rng() % 24) & 0xFF);
            line[3 * x + 1] = static_cast<BYTE>((y * 255 / c.height + rng() % 16) & 0xFF);
            line[3 * x + 2] = static_cast<BYTE>(((x + y) / 3 + rng() % 40) & 0xFF);
        }
    }
    // The grey case is converted before saving, so the file holds one component.
    if (c.grey) picture.reset(FreeImage_ConvertToGreyscale(picture.get()));
    const fs::path path = fs::path(::testing::TempDir()) /
                          ("jpeg_decoder_" + std::to_string(::getpid()) + "_" + c.name + ".jpg");
    EXPECT_TRUE(FreeImage_Save(FIF_JPEG, picture.get(), path.c_str(), c.saveFlags));
    // Keeps only the first keepPercent of the bytes. For example, 55 percent of a 10000-byte file
    // leaves 5500, so the decoder meets a file cut short.
    if (c.keepPercent < 100) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        in.close();
        std::ofstream(path, std::ios::binary)
            << bytes.substr(0, bytes.size() * c.keepPercent / 100);
    }
    return path.string();
}

// The same bytes and the same message as the image library's accurate decode and its
// conversion to 32 bits, for each kind of file a camera or an editor writes.
TEST_P(JpegDecoderTest, GivesTheImageLibrarysBytes) {
    const JpegCase& c = GetParam();
    const std::string path = SaveJpeg(c);

    SetLastEngineMessage("");
    // The image library's JPEG_ACCURATE load is the reference the decoder must match.
    BitmapHandle expected(FreeImage_Load(FIF_JPEG, path.c_str(), JPEG_ACCURATE));
    ASSERT_NE(nullptr, expected);
    expected.reset(FreeImage_ConvertTo32Bits(expected.get()));
    const std::string expectedMessage(LastEngineMessage());

    SetLastEngineMessage("");
    FilePtr file = OpenRegularFileForReading(path.c_str());
    ASSERT_TRUE(file);
    BitmapHandle decoded;
    ASSERT_EQ(JpegDecode::Decoded, DecodeJpegTo32Bits(file.get(), decoded));
    EXPECT_EQ(expectedMessage, std::string(LastEngineMessage()));
    // A whole file must give no message and a cut one must give one, so the message comparison
    // above never holds only because both are empty.
    EXPECT_EQ(c.keepPercent < 100, !expectedMessage.empty());

    ASSERT_EQ(32u, FreeImage_GetBPP(decoded.get()));
    ASSERT_EQ(FreeImage_GetWidth(expected.get()), FreeImage_GetWidth(decoded.get()));
    ASSERT_EQ(FreeImage_GetHeight(expected.get()), FreeImage_GetHeight(decoded.get()));
    // Equal pitch means rows are laid out alike, so scan lines can be compared directly.
    ASSERT_EQ(FreeImage_GetPitch(expected.get()), FreeImage_GetPitch(decoded.get()));
    // Only width times 4 bytes per row are compared, the pixels, not any padding after them.
    for (int y = 0; y < c.height; ++y)
        ASSERT_EQ(0, std::memcmp(FreeImage_GetScanLine(expected.get(), y),
                                 FreeImage_GetScanLine(decoded.get(), y), size_t(c.width) * 4))
            << "row " << y;
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegDecoderTest,
    ::testing::Values(JpegCase{"baseline420", 301, 203, false, 90 | JPEG_SUBSAMPLING_420, 100},
                      JpegCase{"baseline444", 157, 99, false, 95 | JPEG_SUBSAMPLING_444, 100},
                      JpegCase{"baseline422", 130, 77, false, 85 | JPEG_SUBSAMPLING_422, 100},
                      JpegCase{"progressive420", 263, 181, false, 90 | JPEG_PROGRESSIVE, 100},
                      JpegCase{"progressive444", 120, 64, false,
                               92 | JPEG_PROGRESSIVE | JPEG_SUBSAMPLING_444, 100},
                      JpegCase{"grey", 97, 61, true, 90, 100},
                      JpegCase{"cutBaseline", 301, 203, false, 90, 55},
                      JpegCase{"cutProgressive", 263, 181, false, 90 | JPEG_PROGRESSIVE, 70}),
    [](const ::testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

// A file that is no JPEG past its first marker fails with the decoder's message and no bitmap.
TEST_F(EngineTest, JpegDecoderFailsOnAFileWithoutFrames) {
    const fs::path path =
        fs::path(::testing::TempDir()) / ("jpeg_decoder_bad_" + std::to_string(::getpid()));
    // The length 18 covers the four marker bytes and the 14 characters of text.
    std::ofstream(path, std::ios::binary) << std::string("\xFF\xD8\xFF\xD9 not a picture", 18);
    SetLastEngineMessage("");
    FilePtr file = OpenRegularFileForReading(path.c_str());
    ASSERT_TRUE(file);
    // The bitmap starts non-null, so the test shows that a failed decode clears it.
    BitmapHandle decoded(FreeImage_Allocate(4, 4, 32));
    EXPECT_EQ(JpegDecode::Failed, DecodeJpegTo32Bits(file.get(), decoded));
    EXPECT_EQ(nullptr, decoded);
    EXPECT_STRNE("", LastEngineMessage());
    fs::remove(path);
}

}  // namespace
