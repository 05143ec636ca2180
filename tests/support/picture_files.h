#pragma once

#include <filesystem>
#include <string>

// Writes a PNG of the given size in one colour (0xRRGGBB), creating its folder; the path back.
std::string WriteTestPng(const std::filesystem::path& path, int width, int height,
                         unsigned color = 0x808080);

// Writes a 320 x 240 JPEG cut to half its length, creating its folder; the path back. Its first
// rows decode, and the image library reports "Premature end of JPEG file".
std::string WriteCutJpeg(const std::filesystem::path& path);

// The bytes of an RGB PSD file of the given size (1 to 128 pixels wide): no colour data,
// resources or layers, then the merged picture in run-length rows of one literal run each.
std::string PsdBytes(int width, int height);

// A folder of its own for one test, removed afterwards; the current directory is given back,
// since opening a layout changes it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_startDirectory;
};
