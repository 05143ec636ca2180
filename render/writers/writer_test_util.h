#pragma once

// Helpers shared by the writer tests: an open layout with chosen settings, a scratch folder,
// synthetic frames and the independent readers (FreeImage, ffprobe).

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"

namespace writer_test {

using BitmapPtr = BitmapHandle;

// A frame of 0xAARRGGBB pixels, rows bottom-up, as the renderer leaves them.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t& At(int x, int row) { return pixels[static_cast<size_t>(row) * width + x]; }
};

// Smooth gradients keep JPEG errors small; seed moves the picture from frame to frame.
inline Frame GradientFrame(int width, int height, int seed, uint8_t alpha = 255) {
    Frame frame{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t r =
                static_cast<uint32_t>((x * 255 / std::max(width - 1, 1) + seed * 40) % 256);
            const uint32_t g =
                static_cast<uint32_t>((row * 255 / std::max(height - 1, 1) + seed * 20) % 256);
            const uint32_t b = static_cast<uint32_t>((seed * 70 + 30) % 256);
            frame.At(x, row) = uint32_t{alpha} << 24 | r << 16 | g << 8 | b;
        }
    }
    return frame;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command and returns its standard output.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The engine running with an open layout and a scratch folder removed afterwards.
class WriterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine().CurrentLayout = std::make_unique<Layout>();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        folder = std::filesystem::temp_directory_path() /
                 ("tavrolin_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        EngineTest::TearDown();
    }
    OutputSettings& Settings() { return CurrentLayout()->settings; }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }

    std::filesystem::path folder;
};

}  // namespace writer_test
