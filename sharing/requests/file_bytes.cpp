/*
 * Reads a whole regular file into memory or reports its size. Both go through one helper that
 * rejects anything but a regular file and rewinds the stream after measuring it.
 */
#include "sharing/requests/file_bytes.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/core/file_handle.h"
#include "engine/core/open_by_name.h"

namespace {

// The size of an open regular file; -1 for anything else (a folder opens on Linux too).
long long SizeOfOpenFile(std::FILE* file) {
    struct stat info;
    // fstat with S_ISREG turns folders, devices and pipes into -1 before any seek.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(file);
    // Seeking back to the start lets ReadFileBytes read from the first byte after the size was
    // measured.
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) return -1;
    return static_cast<long long>(size);
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes) {
    bytes->clear();
    FilePtr file = OpenStreamToRead(path.c_str());
    if (!file) return false;
    const long long size = SizeOfOpenFile(file.get());
    // Empty files are refused as well as oversized ones.
    if (size <= 0 || size > MaxSentFileBytes) return false;
    bytes->resize(static_cast<size_t>(size));
    // A short read counts as failure and leaves *bytes empty.
    if (std::fread(bytes->data(), 1, bytes->size(), file.get()) != bytes->size()) {
        bytes->clear();
        return false;
    }
    return true;
}

long long FileSizeOf(const std::string& path, bool* opened) {
    FilePtr file = OpenStreamToRead(path.c_str());
    *opened = file != nullptr;
    if (!file) return 0;
    const long long size = SizeOfOpenFile(file.get());
    // A folder or an empty file gives 0 while *opened stays true.
    return size > 0 ? size : 0;
}
