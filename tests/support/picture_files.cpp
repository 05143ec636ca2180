#include "tests/support/picture_files.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
