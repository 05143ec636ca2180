#include "engine/placing/file_access.h"

#include <sys/stat.h>

#include "engine/placing/extended_attributes.h"
#include "engine/placing/stored_acl.h"

namespace {

constexpr unsigned ReadOrWrite = ReadRight | WriteRight;

// What the user or group has under `access`: its own entry's rights, or else everyone's.
unsigned UserRights(const FileAccess& access, uint32_t user) {
    if (access.owner == user) return access.ownerRights;
    for (const NamedRights& named : access.users)
        if (named.id == user) return named.rights;
    return access.otherRights;
}

unsigned GroupRights(const FileAccess& access, uint32_t group) {
    if (access.group == group) return access.groupRights;
    for (const NamedRights& named : access.groups)
        if (named.id == group) return named.rights;
    return access.otherRights;
}

bool Beyond(unsigned rights, unsigned allowed) {
    return (rights & ~allowed & ReadOrWrite) != 0;
}

}  // namespace

FileAccess AccessOf(mode_t mode, uid_t owner, gid_t group, const std::string& acl) {
    FileAccess access;
    access.owner = owner;
    access.group = group;
    access.ownerRights = (mode >> 6) & 7;
    access.groupRights = (mode >> 3) & 7;
    access.otherRights = mode & 7;
    if (acl.empty()) return access;
    // With an ACL the group bits are its mask, which every named entry and the group pass through.
    const unsigned mask = HasEntry(acl, AclMask) ? RightsOf(acl, AclMask) : 7u;
    for (const AclEntry& entry : AclEntries(acl)) {
        const unsigned rights = entry.rights & mask;
        if (entry.tag == AclGroupObj) access.groupRights = rights;
        if (entry.tag == AclUser) access.users.push_back({entry.id, rights});
        if (entry.tag == AclGroup) access.groups.push_back({entry.id, rights});
    }
    return access;
}

bool ReadFileAccess(int fd, FileAccess* access) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    std::string acl;
    // A file system without ACLs, or a file without one: the bits alone.
    (void)ReadWholeAttribute(GetAttributeOf(fd), AccessAclName, &acl);
    *access = AccessOf(info.st_mode, info.st_uid, info.st_gid, acl);
    return true;
}

bool LetsInMore(const FileAccess& now, const FileAccess& before, uid_t self) {
    if (Beyond(now.otherRights, before.otherRights)) return true;
    if (now.owner != self && Beyond(now.ownerRights, UserRights(before, now.owner))) return true;
    if (Beyond(now.groupRights, GroupRights(before, now.group))) return true;
    for (const NamedRights& user : now.users)
        if (user.id != self && Beyond(user.rights, UserRights(before, user.id))) return true;
    for (const NamedRights& group : now.groups)
        if (Beyond(group.rights, GroupRights(before, group.id))) return true;
    return false;
}
