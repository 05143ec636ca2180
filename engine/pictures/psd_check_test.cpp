#include "engine/pictures/psd_check.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/bitmap_handle.h"
#include "engine/core/file_handle.h"

namespace fs = std::filesystem;

namespace {

// A run-length PSD written by the image library: header, empty colour data, resources, layers,
// then the compression word, the row lengths and the rows.
std::string SavedPsd(const fs::path& folder) {
    BitmapHandle picture(FreeImage_Allocate(40, 20, 24));
    for (unsigned y = 0; y < 20; ++y)
        for (unsigned x = 0; x < 40; ++x) {
            RGBQUAD colour{static_cast<BYTE>(x * 6), static_cast<BYTE>(y * 12), 90, 0};
            FreeImage_SetPixelColor(picture.get(), x, y, &colour);
        }
    const std::string path = (folder / "saved.psd").string();
    EXPECT_TRUE(FreeImage_Save(FIF_PSD, picture.get(), path.c_str(), 0));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t BigEndianAt(const std::string& bytes, size_t at, size_t count) {
    size_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(PsdCheckTest, LengthsAndRunsAreCheckedAgainstTheFile) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("psd_check_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string sound = SavedPsd(folder);
    // Where the sections and the rows begin.
    size_t at = 26;
    for (int section = 0; section < 3; ++section) at += 4 + BigEndianAt(sound, at, 4);
    ASSERT_EQ(1u, BigEndianAt(sound, at, 2)) << "run-length rows";
    const size_t firstRow = at + 2 + 3 * 20 * 2;

    std::string longResources = sound;
    longResources[26 + 4] = '\x7F';  // resources claiming past the file
    std::string runPastRow = sound;
    runPastRow[firstRow] = '\x7F';  // a literal of 128 bytes in a row of far fewer
    std::string notPsd = sound;
    notPsd[0] = 'X';
    const struct {
        const char* name;
        std::string bytes;
        PictureFileCheck check;
    } cases[] = {
        {"sound", sound, PictureFileCheck::Sound},
        {"cut in half", sound.substr(0, sound.size() / 2), PictureFileCheck::CutShort},
        {"cut in the row lengths", sound.substr(0, firstRow - 10), PictureFileCheck::CutShort},
        {"header only", sound.substr(0, 26), PictureFileCheck::CutShort},
        {"resources past the end", longResources, PictureFileCheck::CutShort},
        {"run past its row", runPastRow, PictureFileCheck::Damaged},
        {"no signature", notPsd, PictureFileCheck::Damaged},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / "case.psd").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const FilePtr file(std::fopen(path.c_str(), "rb"));
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(c.check, CheckPsdFile(file.get())) << c.name;
    }
    fs::remove_all(folder);
}

}  // namespace
