/*
 * Thin wrappers over open, openat and fopen. The reading opens check the caller's flags against a
 * fixed allowed set and refuse anything else before the system is asked. The making opens each
 * pass their own fixed flags, none with O_TRUNC. OpenToRead goes through OpenToReadAt with
 * AT_FDCWD, and ReadSmallFile goes through OpenStreamToRead.
 */
#include "engine/core/open_by_name.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int ReadingFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool OnlyReads(int flags) {
    // The access mode must be exactly O_RDONLY, and every other bit must be in ReadingFlags, so
    // O_PATH passes while O_RDWR or an added O_CREAT fails.
    return (flags & O_ACCMODE) == O_RDONLY && (flags & ~ReadingFlags) == 0;
}

}  // namespace

int OpenToRead(const char* path, int flags) {
    return OpenToReadAt(AT_FDCWD, path, flags);
}

int OpenToReadAt(int folderFd, const char* name, int flags) {
    if (!OnlyReads(flags)) {
        errno = EINVAL;
        return -1;
    }
    return ::openat(folderFd, name, flags);
}

FilePtr OpenStreamToRead(const char* path) {
    return FilePtr(std::fopen(path, "rbe"));
}

std::string ReadSmallFile(const std::string& path) {
    const FilePtr file = OpenStreamToRead(path.c_str());
    std::string text;
    if (!file) return text;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, read);
    return text;
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

int MakeNewFileAt(int folderFd, const char* name, mode_t mode) {
    return ::openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int MakeNamelessFileIn(const char* folder) {
    return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int OpenLockFileAt(int folderFd, const char* name) {
    return ::openat(folderFd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
}
