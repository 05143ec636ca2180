#pragma once

#include <FreeImage.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/bitmap_handle.h"
#include "engine/core/file_handle.h"

// Small owners of the foreign handles the writers use.

using BitmapPtr = BitmapHandle;

// Opens a file for writing bytes, replacing an existing one; null when it cannot be created.
inline FilePtr CreateOutputFile(const std::string& path) {
    return FilePtr(std::fopen(path.c_str(), "wb"));
}

// Flushes and closes the file; false when any byte written earlier did not reach it.
inline bool CloseOutputFile(FilePtr& file) {
    if (!file) return true;
    std::FILE* raw = file.release();
    const bool failed = std::ferror(raw) != 0;
    return (std::fclose(raw) == 0) && !failed;
}

// Whether the open file is a plain file: a device or pipe named as the output is written to
// but never deleted afterwards.
inline bool IsRegularFile(std::FILE* file) {
    struct stat info {};
    return file != nullptr && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

inline void DeleteOutputFile(const std::string& path) {
    std::remove(path.c_str());
}
