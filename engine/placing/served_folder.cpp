/*
 * Both checks ask fstatfs about the folder's open descriptor and never look up a name.
 */
#include "engine/placing/served_folder.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <cerrno>

bool ServerHasEnded(int folderFd) {
    struct statfs info {};
    // A call that succeeds, or fails with any other error, gives false.
    return ::fstatfs(folderFd, &info) != 0 && (errno == ENOTCONN || errno == ECONNABORTED);
}

bool IsServedFolder(int folderFd) {
    struct statfs system {};
    return ::fstatfs(folderFd, &system) == 0 &&
           static_cast<long>(system.f_type) == FUSE_SUPER_MAGIC;
}
