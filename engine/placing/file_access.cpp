#include "engine/placing/file_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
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

// The entries that judge a user whatever groups they are in: the owner's, and the ACL's for
// each user it names. Any other user is judged by their groups' entries, or else everyone's.
std::map<uint32_t, unsigned> OwnEntries(const FileAccess& access) {
    std::map<uint32_t, unsigned> entries{{access.owner, access.ownerRights}};
    // The owner's entry comes first, whatever the ACL says of the same user.
    for (const NamedRights& named : access.users) entries.emplace(named.id, named.rights);
    return entries;
}

std::optional<unsigned> OwnEntry(const std::map<uint32_t, unsigned>& entries, uint32_t user) {
    const auto found = entries.find(user);
    return found != entries.end() ? std::optional<unsigned>(found->second) : std::nullopt;
}

// How a file's groups judge one request of users whom no entry of their own judges: for each
// group it names (its own and the ACL's), whether an entry of that group grants it, which lets
// every member in; and whether everyone's rights grant it, which judge those in no group named.
struct GroupJudgement {
    std::map<uint32_t, bool> groups;
    bool everyone = false;
};

GroupJudgement JudgeGroups(const FileAccess& access, unsigned request) {
    GroupJudgement judged;
    judged.everyone = Grants(access.otherRights, request);
    judged.groups[access.group] = Grants(access.groupRights, request);
    for (const NamedRights& named : access.groups)
        judged.groups[named.id] = judged.groups[named.id] || Grants(named.rights, request);
    return judged;
}

bool AnyGroup(const GroupJudgement& judged, bool granted) {
    return std::any_of(judged.groups.begin(), judged.groups.end(),
                       [&](const auto& group) { return group.second == granted; });
}

// Whether some such user is kept out, in some groups (in none named, or in one that grants
// nothing of the kind), or let in.
bool SomeKeptOut(const GroupJudgement& judged) {
    return !judged.everyone || AnyGroup(judged, false);
}

bool SomeLetIn(const GroupJudgement& judged) {
    return judged.everyone || AnyGroup(judged, true);
}

// Whether a user whom neither file judges by an entry of their own, in some set of groups, is
// let in under `now` and kept out under `before`. Under `now` one group of theirs grants it, or
// none they are in is named and everyone's rights do; under `before` no group of theirs it names
// grants it, and where it names none, neither do everyone's rights.
bool SomeGroupsLetInAnew(const GroupJudgement& now, const GroupJudgement& before) {
    const bool someKeptOut = SomeKeptOut(before);
    for (const auto& [group, granted] : now.groups) {
        if (!granted) continue;
        // A member of this group, in it alone or also in one `before` keeps out.
        const auto judged = before.groups.find(group);
        if (judged != before.groups.end() ? !judged->second : someKeptOut) return true;
    }
    if (!now.everyone) return false;
    // In no group `now` names: in none at all, or in groups only `before` names.
    if (!before.everyone) return true;
    return std::any_of(before.groups.begin(), before.groups.end(), [&](const auto& group) {
        return !group.second && !now.groups.contains(group.first);
    });
}

// Whether the user, whatever groups they are in, may be let in under `now` and kept out under
// `before`, each judged by its own entries and groups.
bool LetInAnew(uint32_t user, unsigned request, const std::map<uint32_t, unsigned>& nowOwn,
               const std::map<uint32_t, unsigned>& beforeOwn, const GroupJudgement& nowGroups,
               const GroupJudgement& beforeGroups) {
    const std::optional<unsigned> now = OwnEntry(nowOwn, user);
    const std::optional<unsigned> before = OwnEntry(beforeOwn, user);
    if (now && !Grants(*now, request)) return false;
    if (before && Grants(*before, request)) return false;
    if (now && before) return true;
    if (now) return SomeKeptOut(beforeGroups);
    if (before) return SomeLetIn(nowGroups);
    return SomeGroupsLetInAnew(nowGroups, beforeGroups);
}

}  // namespace

FileAccess AccessOf(mode_t mode, uid_t owner, gid_t group, const std::string& acl) {
    FileAccess access;
    access.owner = owner;
    access.group = group;
    access.ownerRights = (mode >> 6) & 7;
    access.groupRights = (mode >> 3) & 7;
    access.otherRights = mode & 7;
    // The system reads an ACL only where the group's bits, which are its mask, grant something:
    // with an empty mask the bits alone decide, and a user or group it names is judged as any
    // other.
    if (acl.empty() || (mode & S_IRWXG) == 0) return access;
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
    const std::map<uint32_t, unsigned> nowOwn = OwnEntries(now);
    const std::map<uint32_t, unsigned> beforeOwn = OwnEntries(before);
    // Every user either file judges by an entry of their own, and any other.
    std::map<uint32_t, unsigned> users = nowOwn;
    users.insert(beforeOwn.begin(), beforeOwn.end());
    for (const unsigned request : Requests) {
        const GroupJudgement nowGroups = JudgeGroups(now, request);
        const GroupJudgement beforeGroups = JudgeGroups(before, request);
        if (SomeGroupsLetInAnew(nowGroups, beforeGroups)) return true;
        for (const auto& entry : users)
            if (entry.first != self &&
                LetInAnew(entry.first, request, nowOwn, beforeOwn, nowGroups, beforeGroups))
                return true;
    }
    return false;
}

bool IsUserInGroup(uid_t user, gid_t group) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (entry.pw_gid == group) return true;
    int count = 64;
    std::vector<gid_t> groups;
    for (int tries = 0; tries < 4; ++tries) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            return std::find(groups.begin(), groups.end(), group) != groups.end();
        }
    }
    return false;
}

void NoteLostNamedAccess(const FileAccess& before, const FileAccess& now,
                         const GroupMembership& isMember, std::vector<NamedRights>* lostUsers,
                         std::vector<NamedRights>* lostGroups) {
    for (const NamedRights& user : before.users) {
        const unsigned kept = user.id == now.owner           ? now.ownerRights
                              : isMember(user.id, now.group) ? now.groupRights
                                                             : now.otherRights;
        if ((user.rights & ~kept) != 0) lostUsers->push_back({user.id, user.rights & ~kept});
    }
    for (const NamedRights& group : before.groups) {
        const unsigned kept = group.id == now.group ? now.groupRights : now.otherRights;
        if ((group.rights & ~kept) != 0) lostGroups->push_back({group.id, group.rights & ~kept});
    }
}
