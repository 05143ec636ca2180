#include "engine/placing/served_folder.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/core/open_by_name.h"
#include "engine/placing/extended_attributes.h"
#include "engine/placing/fresh_look.h"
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

bool IsServedFolder(int folderFd) {
    struct statfs system {};
    return ::fstatfs(folderFd, &system) == 0 &&
           static_cast<long>(system.f_type) == FUSE_SUPER_MAGIC;
}

bool OthersMayChangeNamesIn(int folderFd) {
    struct stat folder {};
    if (LookAtOpenFile(folderFd, &folder) != 0) return true;
    const uid_t user = ::geteuid();
    if (folder.st_uid != user && folder.st_uid != 0) return true;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
    return AclLetsOthersWrite(folderFd);
}
