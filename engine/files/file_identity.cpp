/*
 * Reads a file's identity from stat by path, which follows links, or from fstat by descriptor.
 * Either form answers nothing when the call fails, so a missing file and an unreadable one look
 * alike.
 */
#include "engine/files/file_identity.h"

#include <sys/stat.h>

namespace {

// Seconds and nanoseconds of st_mtim are kept apart, so equality compares both.
FileIdentity IdentityOf(const struct stat& info) {
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<int64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

}  // namespace

std::optional<FileIdentity> ReadFileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityOf(info);
}

std::optional<FileIdentity> ReadFileIdentity(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return IdentityOf(info);
}
