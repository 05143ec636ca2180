#pragma once

#include <string>

// Files are sent whole from memory and their lengths cross the callback slots as int.
constexpr long long MaxSentFileBytes = 0x7FFFFFFF;

// Reads the whole file as raw bytes; false when it cannot be opened or read, is empty or is
// larger than MaxSentFileBytes.
bool ReadFileBytes(const std::string& path, std::string* bytes);

// The file's size in bytes, 0 with *opened false when it cannot be opened.
long long FileSizeOf(const std::string& path, bool* opened);
