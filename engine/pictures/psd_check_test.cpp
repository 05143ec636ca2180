/*
 * Writes one generated PSD, and copies of it that are truncated or have a single byte overwritten,
 * to a temporary file and checks the class CheckPsdFile gives each. Offsets into the bytes are
 * found by walking their section lengths.
 */
#include "engine/pictures/psd_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/file_handle.h"
#include "tests/support/picture_files.h"

namespace fs = std::filesystem;

namespace {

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
    const std::string sound = PsdBytes(40, 20);
    // Where the sections and the rows begin.
    size_t at = 26;
    // Each of the three sections is a 4-byte length followed by that many bytes, so at ends on the
    // 2-byte compression field.
    for (int section = 0; section < 3; ++section) at += 4 + BigEndianAt(sound, at, 4);
    ASSERT_EQ(1u, BigEndianAt(sound, at, 2)) << "run-length rows";
    // Past the compression field lie 3 × 20 two-byte row counts; cutting 10 bytes before firstRow
    // leaves the count table short.
    const size_t firstRow = at + 2 + 3 * 20 * 2;

    std::string longResources = sound;
    longResources[26 + 4] = '\x7F';  // resources claiming past the file
    std::string runPastRow = sound;
    // RowRunsFit fails whether or not the row holds 128 more bytes, so the result is Damaged, not
    // CutShort.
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
        // Shorter than the signature: only the bytes present are compared.
        {"two bytes of another file", "BM", PictureFileCheck::Damaged},
        {"two bytes of the signature", "8B", PictureFileCheck::CutShort},
        {"resources past the end", longResources, PictureFileCheck::CutShort},
        {"run past its row", runPastRow, PictureFileCheck::Damaged},
        {"no signature", notPsd, PictureFileCheck::Damaged},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / "case.psd").string();
        // The temporary stream closes at the end of the statement, flushing its bytes before
        // fopen.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const FilePtr file(std::fopen(path.c_str(), "rb"));
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(c.check, CheckPsdFile(file.get())) << c.name;
    }
    fs::remove_all(folder);
}

}  // namespace
