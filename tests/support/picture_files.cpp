#include "tests/support/picture_files.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "engine/core/bitmap_handle.h"

std::string WriteTestPng(const std::filesystem::path& path, int width, int height, unsigned color) {
    std::filesystem::create_directories(path.parent_path());
    BitmapHandle bitmap(FreeImage_Allocate(width, height, 24));
    RGBQUAD fill{static_cast<BYTE>(color & 0xFF), static_cast<BYTE>(color >> 8 & 0xFF),
                 static_cast<BYTE>(color >> 16 & 0xFF), 0};
    FreeImage_FillBackground(bitmap.get(), &fill, 0);
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), 0)) << path;
    return path.string();
}

// Written here: the image library's PSD writer leaks.
std::string PsdBytes(int width, int height) {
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
    for (int section = 0; section < 3; ++section) put(out, 0, 4);
    put(out, 1, 2);
    for (int row = 0; row < Channels * height; ++row) put(out, static_cast<uint32_t>(width + 1), 2);
    for (int channel = 0; channel < Channels; ++channel)
        for (int y = 0; y < height; ++y) {
            out += static_cast<char>(width - 1);
            for (int x = 0; x < width; ++x) out += static_cast<char>(x * 6 + y * 12 + channel * 40);
        }
    return out;
}

ScratchFolder::ScratchFolder(const std::string& name)
    : m_startDirectory(std::filesystem::current_path()) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_path = std::filesystem::temp_directory_path() /
             ("tavrolin_" + name + "_" + std::to_string(::getpid()) + "_" +
              (test != nullptr ? test->name() : "none"));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(m_startDirectory, ignored);
    std::filesystem::remove_all(m_path, ignored);
}
