#include "engine/files/leftover_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/fd_handle.h"
#include "engine/files/private_render_folder.h"
#include "engine/files/temporary_files.h"

namespace {

// A copy at work changes its files far more often than this, and it is far longer than the
// moment between a file's making and its lock.
constexpr auto LeftoverAge = std::chrono::hours(1);
// A render folder holds files; deeper than this is nothing the program made.
constexpr int MaxRemovedDepth = 8;
// Enough to tell the tag in a lock file from anything longer.
constexpr size_t LockFileReadBytes = 32;

// File systems of this machine's own disks and memory. On a network or user-space file system
// a copy on another machine, or behind the user-space server, may be writing without this
// machine seeing its lock.
bool IsLocalFileSystem(int fd) {
    constexpr int64_t ZfsMagic = 0x2fc12fc1;
    constexpr int64_t BcachefsMagic = 0xca451a4e;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<int64_t>(info.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case NILFS_SUPER_MAGIC:
        case REISERFS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
        case ZfsMagic:
        case BcachefsMagic:
            return true;
        default:
            return false;
    }
}

struct FolderStreamCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using FolderStream = std::unique_ptr<DIR, FolderStreamCloser>;

// The one folder walk: `visit` gets the name of every entry but "." and "..", and may remove it.
void WalkFolder(int folderFd, const std::function<void(const char* name)>& visit) {
    FdHandle scan(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!scan) return;
    const FolderStream folder(::fdopendir(scan.get()));
    if (!folder) return;
    scan.release();  // the stream's now
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") visit(entry->d_name);
    }
}

bool IsUsers(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

bool IsOld(const struct stat& info) {
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
    return std::chrono::system_clock::now() - changed >= LeftoverAge;
}

// The entry when it is a regular file, opened without following a link and without waiting;
// the lstat first keeps a FIFO or a device from being opened at all.
FdHandle OpenRegularEntry(int folderFd, const char* name) {
    struct stat seen {};
    if (::fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return FdHandle();
    return FdHandle(
        ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// Whether the open file is a regular file of this user, unchanged for long enough when that is
// asked, that no copy holds. Judged on the open file, so that what is removed is what was
// judged; locked last, so that a sweep never holds a new file that its maker is about to lock.
bool IsUnheldRegularFile(int fd, bool mustBeOld) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IsUsers(info) &&
           (!mustBeOld || IsOld(info)) && HoldAgainstSweeps(fd) == 0;
}

void RemoveWhenStaleTemporary(int folderFd, const char* name, std::string_view tag) {
    if (TemporaryNameTag(name) != tag) return;
    const FdHandle file = OpenRegularEntry(folderFd, name);
    if (file && IsUnheldRegularFile(file.get(), true) && NamesFile(folderFd, name, file.get()))
        ::unlinkat(folderFd, name, 0);
}

bool HoldsTag(int fd, std::string_view tag) {
    char text[LockFileReadBytes];
    const ssize_t got = ::pread(fd, text, sizeof text, 0);
    return got >= 0 && std::string_view(text, static_cast<size_t>(got)) == tag;
}

void RemoveWhenStaleRenderFolder(int parentFd, const char* name, std::string_view tag) {
    if (!IsRenderFolderName(name)) return;
    const FdHandle folder(
        ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0 || (info.st_mode & 07777) != 0700 ||
        !IsUsers(info) || !IsOld(info))
        return;
    // The folder's time changes with every file made in it; the lock file's, written once, tells
    // nothing.
    const FdHandle lock = OpenRegularEntry(folder.get(), RenderFolderLockName);
    if (!lock || !HoldsTag(lock.get(), tag) || !IsUnheldRegularFile(lock.get(), false)) return;
    RemoveFolderContents(folder.get());
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

void RemoveContents(int folderFd, int depth) {
    WalkFolder(folderFd, [&](const char* name) {
        struct stat info {};
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folderFd, name, 0);
            return;
        }
        if (depth >= MaxRemovedDepth) return;
        const FdHandle inner(
            ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) return;
        RemoveContents(inner.get(), depth + 1);
        ::unlinkat(folderFd, name, AT_REMOVEDIR);
    });
}

}  // namespace

std::string FolderTag(const struct stat& folder) {
    // FNV-1a over the device and inode numbers, folded to 32 bits.
    uint64_t hash = 0xcbf29ce484222325u;
    for (const uint64_t value : {uint64_t{folder.st_dev}, uint64_t{folder.st_ino}}) {
        for (int shift = 0; shift < 64; shift += 8) {
            hash ^= (value >> shift) & 0xff;
            hash *= 0x100000001b3u;
        }
    }
    const uint32_t folded = static_cast<uint32_t>(hash ^ (hash >> 32));
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = Digits[(folded >> (28 - 4 * i)) & 15];
    return text;
}

int HoldAgainstSweeps(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

bool NamesFile(int folderFd, const char* name, int fd) {
    struct stat named {};
    struct stat open {};
    return ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void SweepStaleTemporaryFiles(int folderFd) {
    struct stat info {};
    if (!IsLocalFileSystem(folderFd) || ::fstat(folderFd, &info) != 0) return;
    const std::string tag = FolderTag(info);
    WalkFolder(folderFd, [&](const char* name) { RemoveWhenStaleTemporary(folderFd, name, tag); });
}

void SweepStaleRenderFolders(const std::string& parent) {
    const FdHandle folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder || !IsLocalFileSystem(folder.get()) || ::fstat(folder.get(), &info) != 0) return;
    const std::string tag = FolderTag(info);
    WalkFolder(folder.get(),
               [&](const char* name) { RemoveWhenStaleRenderFolder(folder.get(), name, tag); });
}

void RemoveFolderContents(int folderFd) {
    RemoveContents(folderFd, 0);
}
