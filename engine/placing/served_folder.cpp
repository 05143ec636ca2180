#include "engine/placing/served_folder.h"

#include <linux/magic.h>
#include <sys/statfs.h>

bool IsServedFolder(int folderFd) {
    struct statfs system {};
    return ::fstatfs(folderFd, &system) == 0 &&
           static_cast<long>(system.f_type) == FUSE_SUPER_MAGIC;
}
