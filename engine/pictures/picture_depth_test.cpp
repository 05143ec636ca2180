/*
 * Writes a small orange ramp through the image library in float and 16-bit sample types, loads
 * each file with LoadPictureBitmap, and checks that what comes back is a 32-bit standard bitmap
 * that looks like the file. Ramp fills the pixels so that the expected 8-bit values can be worked
 * out by hand. The test then compares two pixels of the second row, the darkest at the left and
 * the brightest at the right. 16-bit cases are held to exact high bytes, and tone-mapped float
 * cases to bounds and channel order. The fixture loads the built-in language and gives each
 * process its own temporary folder, which it removes afterwards.
 */
#include "engine/pictures/picture_depth.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/pictures/picture_loader.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Sixteen columns give ramp levels from 1/16 up to 1.
constexpr unsigned Width = 16;
// Every row is filled the same, so a few rows are enough.
constexpr unsigned Height = 4;

// An orange ramp from dark at the left to bright at the right, in a file of the given sample
// type; 16-bit samples are the 8-bit value twice, so their high byte is known.
BitmapHandle Ramp(FREE_IMAGE_TYPE type) {
    BitmapHandle picture(FreeImage_AllocateT(type, Width, Height));
    for (unsigned y = 0; y < Height; ++y) {
        BYTE* row = FreeImage_GetScanLine(picture.get(), y);
        for (unsigned x = 0; x < Width; ++x) {
            // x 0 gives 0.0625 and x 15 gives 1.0, so no column is black.
            const float level = static_cast<float>(x + 1) / Width;
            // Truncates to 8 bits and then repeats that byte: 1.0 gives 255 * 257 = 0xFFFF, 0.5
            // gives 127 * 257 = 0x7F7F, and 0.0625 gives 15 * 257 = 0x0F0F.
            const auto sixteen = [](float value) { return static_cast<WORD>(value * 255) * 257; };
            switch (type) {
                case FIT_RGBF:
                    // Red at the full level, green at half and blue at a fifth, so every pixel has
                    // red above green above blue.
                    reinterpret_cast<FIRGBF*>(row)[x] = {level, level * 0.5f, level * 0.2f};
                    break;
                case FIT_FLOAT:
                    reinterpret_cast<float*>(row)[x] = level;
                    break;
                case FIT_RGB16:
                    reinterpret_cast<FIRGB16*>(row)[x] = {static_cast<WORD>(sixteen(level)),
                                                          static_cast<WORD>(sixteen(level * 0.5f)),
                                                          static_cast<WORD>(sixteen(level * 0.2f))};
                    break;
                case FIT_UINT16:
                    reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(sixteen(level));
                    break;
                // Other sample types are left unfilled.
                default:
                    break;
            }
        }
    }
    return picture;
}

class PictureDepthTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadLanguageText(BuiltInLanguageText());
        m_folder = fs::path(::testing::TempDir()) / ("picture_depth_" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        fs::remove_all(m_folder);
        EngineTest::TearDown();
    }

    fs::path m_folder;
};

// Floating-point and 16-bit pictures were refused as if memory had run out; they load as
// 32-bit pictures that look like what the file holds.
TEST_F(PictureDepthTest, FloatAndSixteenBitPicturesLoadAsTheyLook) {
    const struct {
        const char* name;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE type;
    } cases[] = {
        {"ramp.exr", FIF_EXR, FIT_RGBF},    {"ramp.hdr", FIF_HDR, FIT_RGBF},
        {"ramp.pfm", FIF_PFM, FIT_RGBF},    {"grey.pfm", FIF_PFM, FIT_FLOAT},
        {"float.tif", FIF_TIFF, FIT_RGBF},  {"ramp.png", FIF_PNG, FIT_RGB16},
        {"grey.png", FIF_PNG, FIT_UINT16},  {"ramp.tif", FIF_TIFF, FIT_RGB16},
        {"grey.tif", FIF_TIFF, FIT_UINT16},
    };
    for (const auto& c : cases) {
        const std::string path = (m_folder / c.name).string();
        ASSERT_TRUE(FreeImage_Save(c.format, Ramp(c.type).get(), path.c_str(), 0)) << c.name;
        const char* message = nullptr;
        FIBITMAP* loaded = nullptr;
        int width = 0, height = 0;
        ASSERT_EQ(Ok, LoadPictureBitmap(path.c_str(), &message, &loaded, &width, &height))
            << c.name << ": " << (message != nullptr ? message : "");
        // Owns the loaded bitmap, so it is freed at the end of each pass even when an EXPECT
        // fails.
        const BitmapHandle picture(loaded);
        // A clean load gives no message at all, not an empty one.
        EXPECT_EQ(nullptr, message) << c.name;
        EXPECT_EQ(FIT_BITMAP, FreeImage_GetImageType(loaded)) << c.name;
        // An ASSERT, so the pixel reads below never run on a bitmap of another depth.
        ASSERT_EQ(32u, FreeImage_GetBPP(loaded)) << c.name;
        EXPECT_EQ(static_cast<int>(Width), width);
        RGBQUAD dark{}, bright{};
        // Row 1, since every row of the ramp is the same.
        FreeImage_GetPixelColor(loaded, 0, 1, &dark);
        FreeImage_GetPixelColor(loaded, Width - 1, 1, &bright);
        const bool grey = c.type == FIT_FLOAT || c.type == FIT_UINT16;
        const bool sixteen = c.type == FIT_RGB16 || c.type == FIT_UINT16;
        if (sixteen) {
            // The high byte of each sample.
            EXPECT_EQ(255, bright.rgbRed) << c.name;
            // The green of 0x7F7F keeps 127, and the blue of 51 * 257 keeps 51. A grey picture's
            // one sample fills all three channels, so grey gives 255 in each.
            EXPECT_EQ(grey ? 255 : 127, bright.rgbGreen) << c.name;
            EXPECT_EQ(grey ? 255 : 51, bright.rgbBlue) << c.name;
            // 0.0625 became 0x0F0F, whose high byte is 15.
            EXPECT_EQ(15, dark.rgbRed) << c.name;
        } else {
            // Tone-mapped: bright is bright but not blown out, the ramp still rises, and the
            // colour keeps its order of red, green and blue.
            EXPECT_GE(bright.rgbRed, 160) << c.name;
            // The dark end must be more than 60 below the bright end, so the ramp has not been
            // flattened.
            EXPECT_GT(bright.rgbRed, dark.rgbRed + 60) << c.name;
            EXPECT_GT(dark.rgbRed, 0) << c.name;
            if (grey) {
                // A single float sample comes out as equal channels.
                EXPECT_EQ(bright.rgbRed, bright.rgbBlue) << c.name;
            } else {
                EXPECT_GT(bright.rgbRed, bright.rgbGreen) << c.name;
                EXPECT_GT(bright.rgbGreen, bright.rgbBlue) << c.name;
                EXPECT_LT(bright.rgbBlue, 200) << c.name;
            }
        }
        // Every result is opaque, with alpha at 255.
        EXPECT_EQ(255, bright.rgbReserved) << c.name;
    }
}

}  // namespace
