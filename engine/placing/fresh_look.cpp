#include "engine/placing/fresh_look.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace {

void CopyLook(const struct statx& look, struct stat* info) {
    *info = {};
    info->st_dev = makedev(look.stx_dev_major, look.stx_dev_minor);
    info->st_ino = look.stx_ino;
    info->st_mode = look.stx_mode;
    info->st_nlink = look.stx_nlink;
    info->st_uid = look.stx_uid;
    info->st_gid = look.stx_gid;
    info->st_rdev = makedev(look.stx_rdev_major, look.stx_rdev_minor);
    info->st_size = static_cast<off_t>(look.stx_size);
    info->st_blksize = static_cast<blksize_t>(look.stx_blksize);
    info->st_blocks = static_cast<blkcnt_t>(look.stx_blocks);
    info->st_atim = {look.stx_atime.tv_sec, look.stx_atime.tv_nsec};
    info->st_mtim = {look.stx_mtime.tv_sec, look.stx_mtime.tv_nsec};
    info->st_ctim = {look.stx_ctime.tv_sec, look.stx_ctime.tv_nsec};
}

int Look(int folderFd, const char* name, int flags, struct stat* info) {
    struct statx look {};
    if (::statx(folderFd, name, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &look) != 0)
        return errno;
    CopyLook(look, info);
    return 0;
}

}  // namespace

int LookAtEntry(int folderFd, const char* name, bool followLinks, struct stat* info) {
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    const int looked = Look(folderFd, name, flags, info);
    // A served file system that finds another kind of file under the name answers EIO once, and
    // the kernel then drops what it knew: the second look walks the name anew.
    return looked == EIO ? Look(folderFd, name, flags, info) : looked;
}

int LookAtOpenFile(int fd, struct stat* info) {
    return Look(fd, "", AT_EMPTY_PATH, info);
}
