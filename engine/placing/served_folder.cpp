#include "engine/placing/served_folder.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"
#include "engine/placing/extended_attributes.h"
#include "engine/placing/fresh_look.h"
#include "engine/placing/mount_type.h"
#include "engine/placing/stored_acl.h"

namespace {

bool KeepsNoAcl(int error) {
    return error == ENODATA || error == EOPNOTSUPP || error == ENOTSUP;
}

// Whether the folder's ACL lets a user or group it names write there, within its mask.
bool AclLetsOthersWrite(int folderFd) {
    std::string acl;
    const int read =
        ReadWholeAttribute(GetAttributeByPath(DescriptorPath(folderFd)), AccessAclName, &acl);
    if (read != 0) return !KeepsNoAcl(read);
    const unsigned mask = HasEntry(acl, AclMask) ? RightsOf(acl, AclMask) : 7u;
    for (const AclEntry& entry : AclEntries(acl))
        if ((entry.tag == AclUser || entry.tag == AclGroup) && (entry.rights & mask & 2u) != 0)
            return true;
    return false;
}

}  // namespace

bool ServerHasEnded(int folderFd) {
    struct statfs info {};
    return ::fstatfs(folderFd, &info) != 0 && (errno == ENOTCONN || errno == ECONNABORTED);
}

bool IsServedFolder(int folderFd) {
    struct statfs system {};
    return ::fstatfs(folderFd, &system) == 0 &&
           static_cast<long>(system.f_type) == FUSE_SUPER_MAGIC;
}

namespace {

// Whether anyone but the user and root may change the names in the folder, as it shows itself.
bool OthersMayWriteIn(int folderFd, const struct stat& folder) {
    const uid_t user = ::geteuid();
    if (folder.st_uid != user && folder.st_uid != 0) return true;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
    return AclLetsOthersWrite(folderFd);
}

// Whether others may move the folder away and put another in its place: its parent lets them,
// short of a sticky parent of the user's or root's, where only the owner moves their own.
bool OthersMayMove(const struct stat& folder, int parentFd, const struct stat& parent) {
    const uid_t user = ::geteuid();
    const auto usersOrRoot = [user](uid_t owner) { return owner == user || owner == 0; };
    if ((parent.st_mode & S_ISVTX) != 0 && usersOrRoot(parent.st_uid) && usersOrRoot(folder.st_uid))
        return false;
    return OthersMayWriteIn(parentFd, parent);
}

}  // namespace

bool OthersMayChangeNamesIn(int folderFd) {
    struct stat folder {};
    if (LookAtOpenFile(folderFd, &folder) != 0) return true;
    if (OthersMayWriteIn(folderFd, folder)) return true;
    // The server reaches the folder by its way from the file system's top: a folder on that way
    // that others may move lets them put one of theirs, and any name in it, where the file's name
    // leads. A mount of a folder within the file system (a bind mount) hides the folders above
    // that one, which the server still goes through.
    if (MountRootOf(folderFd) != "/") return true;
    FdHandle at;
    for (int current = folderFd;;) {
        FdHandle parent(OpenToReadAt(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!parent || LookAtOpenFile(parent.get(), &above) != 0) return true;
        // The top of the file system: above it, another one's folder, which its server never
        // reaches.
        if (above.st_dev != folder.st_dev || above.st_ino == folder.st_ino) return false;
        if (OthersMayMove(folder, parent.get(), above)) return true;
        at = std::move(parent);
        current = at.get();
        folder = above;
    }
}
