#include "engine/core/failed_write.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

int FailedWriteError(int fd, int error) {
    // A quota is its own story, and told in its own words; so is a file at the largest size its
    // file system or the process allows (FAT's 4 GiB), which no room made on the disk would help.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || fd < 0) return error;
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0) return error;
    // Root may still write to the blocks a file system keeps for it.
    const fsblkcnt_t room = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    return space.f_blocks > 0 && room == 0 ? ENOSPC : error;
}
