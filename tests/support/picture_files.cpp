/*
 * Test helpers that make picture files and a folder per test: two writers draw with the image
 * library into files, one builds a PSD in memory byte by byte, and ScratchFolder gives each test
 * an empty temporary folder that it removes afterwards.
 */
#include "tests/support/picture_files.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "engine/core/bitmap_handle.h"

std::string WriteTestPng(const std::filesystem::path& path, int width, int height, unsigned color) {
    std::filesystem::create_directories(path.parent_path());
    BitmapHandle bitmap(FreeImage_Allocate(width, height, 24));
    // RGBQUAD lists blue, green, red, so 0x112233 gives red 0x11, green 0x22 and blue 0x33.
    RGBQUAD fill{static_cast<BYTE>(color & 0xFF), static_cast<BYTE>(color >> 8 & 0xFF),
                 static_cast<BYTE>(color >> 16 & 0xFF), 0};
    FreeImage_FillBackground(bitmap.get(), &fill, 0);
    // A failed save fails the test, but the path is still returned.
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), 0)) << path;
    return path.string();
}

std::string WriteCutJpeg(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    BitmapHandle photo(FreeImage_Allocate(320, 240, 24));
    for (unsigned y = 0; y < 240; ++y)
        for (unsigned x = 0; x < 320; ++x) {
            RGBQUAD colour{static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 5 + x), 200, 0};
            FreeImage_SetPixelColor(photo.get(), x, y, &colour);
        }
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, photo.get(), memory, 0));
    BYTE* bytes = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &bytes, &size);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size / 2));
    FreeImage_CloseMemory(memory);
    return path.string();
}

// Written here: the image library's PSD writer leaks.
std::string PsdBytes(int width, int height) {
    // Appends the value big-endian in the given number of bytes: put(out, 1, 2) adds 00 01.
    const auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
    };
    constexpr int Channels = 3;
    std::string out = "8BPS";
    put(out, 1, 2);
    out += std::string(6, '\0');
    put(out, Channels, 2);
    put(out, static_cast<uint32_t>(height), 4);
    put(out, static_cast<uint32_t>(width), 4);
    put(out, 8, 2);
    put(out, 3, 2);
    // Zero lengths for the colour data, resources and layer sections.
    for (int section = 0; section < 3; ++section) put(out, 0, 4);
    // Compression 1 is run-length.
    put(out, 1, 2);
    // Each row's byte count is one header byte plus width literal bytes, so 5 for width 4.
    for (int row = 0; row < Channels * height; ++row) put(out, static_cast<uint32_t>(width + 1), 2);
    for (int channel = 0; channel < Channels; ++channel)
        for (int y = 0; y < height; ++y) {
            // A header byte n starts a literal run of n + 1 bytes, which is why widths stop at
            // 128.
            out += static_cast<char>(width - 1);
            for (int x = 0; x < width; ++x) out += static_cast<char>(x * 6 + y * 12 + channel * 40);
        }
    return out;
}

ScratchFolder::ScratchFolder(const std::string& name)
    : m_startDirectory(std::filesystem::current_path()) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test's name holds a slash, which would make the folder two deep and leave
    // the outer one behind.
    std::string testName = test != nullptr ? test->name() : "none";
    std::replace(testName.begin(), testName.end(), '/', '_');
    // The process id keeps concurrent runs apart, and remove_all clears a folder left behind by an
    // earlier run with the same id and test.
    m_path = std::filesystem::temp_directory_path() /
             ("tavrolin_" + name + "_" + std::to_string(::getpid()) + "_" + testName);
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code forms keep the destructor from throwing, and the directory is restored before
    // the folder is removed.
    std::filesystem::current_path(m_startDirectory, ignored);
    std::filesystem::remove_all(m_path, ignored);
}
