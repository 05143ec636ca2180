/*
 * Gives the sweeps their marks: a folder's tag from its device and inode, whether its file system
 * type is one where sweeps run, a non-blocking exclusive flock, and whether a name still names an
 * open file. Two file-scope pointers, set only by the test setters, replace the lock call and the
 * fstatfs type lookup whenever they are non-null. A failed fstatfs gives -1, which matches no case
 * in SweepsRunIn, so no sweep runs there.
 */
#include "engine/placing/leftover_marks.h"

#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>

#include <cerrno>

namespace {

LockCall g_lockCall = nullptr;
FileSystemTypeCall g_fileSystemType = nullptr;

int64_t FileSystemType(int folderFd) {
    if (g_fileSystemType != nullptr) return g_fileSystemType(folderFd);
    struct statfs info {};
    if (::fstatfs(folderFd, &info) != 0) return -1;
    return static_cast<int64_t>(info.f_type);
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
    // The high 32 bits are xored into the low ones, so both the device and the inode still count
    // in the eight digits.
    const uint32_t folded = static_cast<uint32_t>(hash ^ (hash >> 32));
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(8, '0');
    // The most significant nibble comes first: a folded value of 0x00ab12cd gives "00ab12cd".
    for (size_t i = 0; i < text.size(); ++i) text[i] = Digits[(folded >> (28 - 4 * i)) & 15];
    return text;
}

bool SweepsRunIn(int folderFd) {
    constexpr int64_t ZfsMagic = 0x2fc12fc1;
    constexpr int64_t BcachefsMagic = 0xca451a4e;
    switch (FileSystemType(folderFd)) {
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

int HoldAgainstSweeps(int fd) {
    const int locked =
        g_lockCall != nullptr ? g_lockCall(fd, LOCK_EX | LOCK_NB) : ::flock(fd, LOCK_EX | LOCK_NB);
    return locked == 0 ? 0 : errno;
}

bool NamesFile(int folderFd, const char* name, int fd) {
    struct stat named {};
    struct stat open {};
    // The name is looked at without following a link, so a link to the open file counts as not
    // naming it, and so does a name that fails either look.
    return ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void SetLockCallForTests(LockCall call) {
    g_lockCall = call;
}

void SetFileSystemTypeForTests(FileSystemTypeCall call) {
    g_fileSystemType = call;
}
