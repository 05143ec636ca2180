#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Who may read and write a file, as its owner, its group, its permission bits and its ACL grant
// it: read back from the file as it is, or made from what was due to it, so that a save or
// render can say whom a file it put in place lets in, and whether that is anyone more than was
// due.

inline constexpr unsigned ReadRight = 4;
inline constexpr unsigned WriteRight = 2;

// A user or group that an ACL names, with its rights.
struct NamedRights {
    uint32_t id = 0;
    unsigned rights = 0;
    bool operator==(const NamedRights&) const = default;
};

struct FileAccess {
    uid_t owner = 0;
    gid_t group = 0;
    unsigned ownerRights = 0;
    // The group's own rights and those of every user and group the ACL names, each within the
    // ACL's mask: what its members may do.
    unsigned groupRights = 0;
    unsigned otherRights = 0;
    std::vector<NamedRights> users;
    std::vector<NamedRights> groups;
    bool operator==(const FileAccess&) const = default;
};

// From the permission bits, the owner and group, and the ACL as the system stores it (empty:
// none).
FileAccess AccessOf(mode_t mode, uid_t owner, gid_t group, const std::string& acl);
// The open file's as it is now: false where it cannot be looked at.
bool ReadFileAccess(int fd, FileAccess* access);

// Whether anyone but `self` may read, write, or read and write under `now` whom `before` would
// keep from it, each judged as the system judges a file's access: by the owner's entry, else the
// user's own in the ACL, else the entries of the groups they are in (let in where one grants it),
// else everyone's. Each user either file judges by an entry of their own and any other user are
// tried, in whatever groups they may be, as the file cannot tell who is in which: so a user or
// group `before` kept out (`user:X:---` where everyone reads) counts once `now` lets them in.
bool LetsInMore(const FileAccess& now, const FileAccess& before, uid_t self);

// Whether a user is in a group: their own, or one the group database lists them in.
bool IsUserInGroup(uid_t user, gid_t group);
using GroupMembership = std::function<bool(uid_t user, gid_t group)>;

// The users and groups `before` names that a file of `now`, which names none, keeps from some of
// what they could do, each with the rights lost. Each is judged as the system judges it: a user
// by the owner's rights where they own the file, else the group's where they are in its group
// (`isMember`), else everyone's; a group by the group's rights where it is the file's, else
// everyone's.
void NoteLostNamedAccess(const FileAccess& before, const FileAccess& now,
                         const GroupMembership& isMember, std::vector<NamedRights>* lostUsers,
                         std::vector<NamedRights>* lostGroups);
