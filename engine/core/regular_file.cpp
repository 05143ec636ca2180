#include "engine/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"

namespace {

FilePtr Refuse(int* error, int value) {
    if (error != nullptr) *error = value;
    return nullptr;
}

// Why a file that stat describes is not read: EISDIR for a folder, else not a regular file.
int NotRegularReason(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? EISDIR : NotRegularFileError;
}

}  // namespace

bool IsRegularFilePath(const char* path) {
    struct stat info {};
    return path != nullptr && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

FilePtr OpenRegularFileForReading(const char* path, int* error) {
    // The check by name keeps devices from being opened at all; the check on the descriptor
    // catches a file swapped in between, and O_NONBLOCK keeps that open from waiting.
    if (path == nullptr) return Refuse(error, ENOENT);
    struct stat named {};
    if (::stat(path, &named) != 0) return Refuse(error, errno);
    if (!S_ISREG(named.st_mode)) return Refuse(error, NotRegularReason(named));
    FdHandle fd(OpenToRead(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return Refuse(error, errno);
    struct stat info {};
    int reason = 0;
    if (::fstat(fd.get(), &info) != 0) {
        reason = errno;
    } else if (!S_ISREG(info.st_mode)) {
        reason = NotRegularReason(info);
    } else if (const int flags = ::fcntl(fd.get(), F_GETFL);
               flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = errno;
    }
    if (reason != 0) return Refuse(error, reason);
    FilePtr file(::fdopen(fd.get(), "rb"));
    if (!file) return Refuse(error, errno);
    // The stream owns the descriptor from here on.
    fd.release();
    return file;
}
