#include "engine/core/failed_write.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr long FuseMagic = 0x65735546;

// fusefat shows a FAT32 volume with no blocks at all, and its clusters as the files it may hold:
// as many as the volume has, and free as the free clusters its driver counts. Where that count
// was unknown the driver shows more free than there are, never none.
bool HasNoFreeClusters(int fd, const struct statvfs& space) {
    struct statfs system {};
    if (space.f_blocks != 0 || space.f_files == 0 || ::fstatfs(fd, &system) != 0 ||
        static_cast<long>(system.f_type) != FuseMagic)
        return false;
    return (::geteuid() == 0 ? space.f_ffree : space.f_favail) == 0;
}

}  // namespace

int FailedWriteError(int fd, int error) {
    // A quota is its own story, and told in its own words; so is a file at the largest size its
    // file system or the process allows (FAT's 4 GiB), which no room made on the disk would help.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || fd < 0) return error;
    struct statvfs space {};
    if (::fstatvfs(fd, &space) != 0) return error;
    // Root may still write to the blocks a file system keeps for it.
    const fsblkcnt_t room = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    return (space.f_blocks > 0 && room == 0) || HasNoFreeClusters(fd, space) ? ENOSPC : error;
}
