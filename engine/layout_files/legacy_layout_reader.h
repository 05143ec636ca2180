#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "engine/model/layout.h"

// The binary layout files of early versions: one morph per file, little-endian, magic 0x6606
// (version 1.0) or 0x6616 (version 1.45). Read only. Picture paths in these files are
// Windows-1252 and become UTF-8.
//
// The layout is cleared and given one default morph before anything is read, so it holds that
// morph even when the file cannot be opened. Values past the end of the file read as 0, except
// that the key-frame points section must be present in full. Results: 0; 101 cannot open;
// 102 cannot read, or the points section needs more bytes than the file holds; 1 for a
// negative dot count or path length, or a file above MaxLegacyLayoutFileBytes; 9 for more dots
// than MaxDotsPerMorph or more key dots than MaxLayoutKeyDots (dot_caps.h).
int ReadLegacyLayoutFile(const std::string& path, bool isVersion10, Layout& layout);
// The same for the file's bytes in memory, magic included.
int ReadLegacyLayoutData(std::string_view bytes, bool isVersion10, Layout& layout);

// Four bytes, least significant first; 0 when the stream fails before all four are read.
int32_t ReadLegacyInt32(std::istream& in);

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become the C1
// controls of the same number, so that no byte of a stored path is lost.
std::string Windows1252ToUtf8(std::string_view text);
