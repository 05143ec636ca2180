#pragma once

// Shared pieces of the writer tests: a layout with settings to set, a fresh folder per
// test, synthetic frames and small readers of what the writers leave behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/file_size_cap.h"

class WriterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine().CurrentLayout = std::make_unique<Layout>();
        char pattern[] = "/tmp/tavrolin_writer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        if (!std::getenv("TAVROLIN_KEEP_TEST_FILES")) std::filesystem::remove_all(dir, ignored);
        EngineTest::TearDown();
    }
    OutputSettings& Settings() { return Engine().CurrentLayout->settings; }

    std::string dir;
};

// A frame whose every pixel differs from its neighbours and from the same pixel of other
// frames; alpha takes the two values a rendered alpha frame holds (0 or above the threshold).
inline std::vector<uint32_t> MakeFrame(int width, int height, int seed) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = (x * 7 + seed * 31) & 255, g = (y * 13 + seed * 17) & 255,
                           b = (x * 3 + y * 5 + seed) & 255,
                           a = ((x + y + seed) % 3 == 0) ? 0 : 255;
            pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    return pixels;
}

// A smooth frame for lossy formats.
inline std::vector<uint32_t> MakeSmoothFrame(int width, int height, int seed) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = x * 150 / width + seed * 20, g = y * 150 / height + 50, b = 128;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    return pixels;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (uint32_t{bytes[at + 3]} << 24);
}

inline std::string FourCCAt(const std::vector<uint8_t>& bytes, size_t at) {
    return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

// Runs a shell command and returns what it wrote to standard output.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

// Single-quoted for the shell.
inline std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
