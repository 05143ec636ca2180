#include "engine/placing/file_access.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "engine/placing/extended_attributes.h"
#include "engine/placing/stored_acl.h"

namespace {

// What a user may ask of a file, each judged on its own: opening it to read and write takes
// one entry that grants both.
constexpr unsigned Requests[] = {ReadRight, WriteRight, ReadRight | WriteRight};

bool Grants(unsigned rights, unsigned request) {
    return (rights & request) == request;
}

// The entry that judges the user whatever groups they are in: the owner's, or the ACL's for that
// user. None: their groups' entries judge them, or else everyone's.
std::optional<unsigned> OwnEntry(const FileAccess& access, uint32_t user) {
    if (access.owner == user) return access.ownerRights;
    for (const NamedRights& named : access.users)
        if (named.id == user) return named.rights;
    return std::nullopt;
}

// The file's group and every group its ACL names, each with its rights within the mask.
std::vector<NamedRights> GroupEntries(const FileAccess& access) {
    std::vector<NamedRights> entries{{access.group, access.groupRights}};
    entries.insert(entries.end(), access.groups.begin(), access.groups.end());
    return entries;
}

bool Names(const std::vector<NamedRights>& entries, uint32_t group) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const NamedRights& entry) { return entry.id == group; });
}

// Whether a member of the group is let in by one of its entries (it is named there).
bool GroupGrants(const std::vector<NamedRights>& entries, uint32_t group, unsigned request) {
    return std::any_of(entries.begin(), entries.end(), [&](const NamedRights& entry) {
        return entry.id == group && Grants(entry.rights, request);
    });
}

// Whether some user whom no entry of their own judges is kept out, in some groups: in one the
// file names that grants no such request, or in none it names where everyone's rights do not.
bool SomeGroupsKeepOut(const FileAccess& access, const std::vector<NamedRights>& entries,
                       unsigned request) {
    if (!Grants(access.otherRights, request)) return true;
    return std::any_of(entries.begin(), entries.end(), [&](const NamedRights& entry) {
        return !GroupGrants(entries, entry.id, request);
    });
}

bool SomeGroupsLetIn(const FileAccess& access, const std::vector<NamedRights>& entries,
                     unsigned request) {
    return Grants(access.otherRights, request) ||
           std::any_of(entries.begin(), entries.end(),
                       [&](const NamedRights& entry) { return Grants(entry.rights, request); });
}

// Whether a user whom neither file judges by an entry of their own, in some set of groups, is
// let in under `now` and kept out under `before`. Under `now` one group of theirs grants it, or
// none they are in is named and everyone's rights do; under `before` every group of theirs it
// names grants it not, and where it names none, neither do everyone's rights.
bool SomeGroupsLetInAnew(const FileAccess& now, const FileAccess& before, unsigned request) {
    const std::vector<NamedRights> nowEntries = GroupEntries(now);
    const std::vector<NamedRights> beforeEntries = GroupEntries(before);
    // A group named under `before` that grants nothing of the kind keeps its members out there,
    // whatever other groups `before` does not name they are in.
    const auto keptOutBy = [&](const NamedRights& entry) {
        return !GroupGrants(beforeEntries, entry.id, request);
    };
    for (const NamedRights& entry : nowEntries) {
        if (!Grants(entry.rights, request)) continue;
        // A member of this group, in it alone or also in one `before` keeps out.
        if (Names(beforeEntries, entry.id) ? keptOutBy(entry)
                                           : SomeGroupsKeepOut(before, beforeEntries, request))
            return true;
    }
    if (!Grants(now.otherRights, request)) return false;
    // In no group `now` names: in none at all, or in groups only `before` names.
    if (!Grants(before.otherRights, request)) return true;
    return std::any_of(beforeEntries.begin(), beforeEntries.end(), [&](const NamedRights& entry) {
        return !Names(nowEntries, entry.id) && keptOutBy(entry);
    });
}

// Whether the user, whatever groups they are in, may be let in under `now` and kept out under
// `before`.
bool LetInAnew(const FileAccess& now, const FileAccess& before, uint32_t user, unsigned request) {
    const std::optional<unsigned> nowOwn = OwnEntry(now, user);
    const std::optional<unsigned> beforeOwn = OwnEntry(before, user);
    if (nowOwn && !Grants(*nowOwn, request)) return false;
    if (beforeOwn && Grants(*beforeOwn, request)) return false;
    if (nowOwn && beforeOwn) return true;
    if (nowOwn) return SomeGroupsKeepOut(before, GroupEntries(before), request);
    if (beforeOwn) return SomeGroupsLetIn(now, GroupEntries(now), request);
    return SomeGroupsLetInAnew(now, before, request);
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
    // Every user either file judges by an entry of their own, and one it does not.
    std::vector<uint32_t> users{now.owner, before.owner};
    for (const NamedRights& named : now.users) users.push_back(named.id);
    for (const NamedRights& named : before.users) users.push_back(named.id);
    std::sort(users.begin(), users.end());
    users.erase(std::unique(users.begin(), users.end()), users.end());
    for (const unsigned request : Requests) {
        if (SomeGroupsLetInAnew(now, before, request)) return true;
        for (const uint32_t user : users)
            if (user != self && LetInAnew(now, before, user, request)) return true;
    }
    return false;
}
