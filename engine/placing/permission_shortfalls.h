#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/placing/file_access.h"

// The files a save or render put in place with less than was due to them (the permissions,
// owner, group, ACL and user attributes of the file they replaced, or a new file's of their
// folder), or with more than that where the file system gives every file the same permissions:
// each with why, and who may read and write it as it is then, read back from it, so that the end
// of the save or render can say so once, in words the user can act on. Nothing that happens here
// fails the write. A save and a render clear the record when they begin; any thread may record.

// Why a file lacks what was due to it; one file may have several reasons.
enum class ShortfallReason : unsigned {
    // The user is not a member of the group the file was due (`group`): that group's own rights
    // were dropped, and the file is in the user's group with no more than everyone's rights.
    GroupNotMember = 1u << 0,
    // The file system would not give the file that group, though the user is a member.
    GroupRefused = 1u << 1,
    // The file system would not give the file to its due owner (`owner`; for root alone).
    OwnerRefused = 1u << 2,
    // The file system refused the ACL: the users and groups it named lost their rights.
    AclRefused = 1u << 3,
    // The replaced file's ACL could not be read: its group's bits, which may be the ACL's mask,
    // were dropped.
    AclUnread = 1u << 4,
    // The replaced file's user attributes (`attributes`) could not be kept: the file system
    // refused them, or they could not be read.
    AttributesLost = 1u << 5,
    // The file system refused or ignored the permission bits, also of a copy made with them.
    BitsRefused = 1u << 6,
    // The file agreed to was removed before the new one took its place: what it allowed could no
    // longer be read, so the new file is its owner's alone.
    AgreedFileGone = 1u << 7,
    // The file system gives every file the same permissions, and those let someone read or write
    // whom the replaced file (or a new file of the folder) would not have let.
    FixedByFileSystem = 1u << 8,
    // The names of the replaced file's user attributes could not be listed (`attributesError`,
    // the system's error; E2BIG where they come to more than the system lists at once), so the
    // file has none of them.
    AttributesUnlisted = 1u << 9,
    // The file was made in a folder on a file system that a program serves, which carries out a
    // change of a file's ACL, attributes or owner by its name, whatever has that name by then:
    // it has only the bits and group it was made with, so the users and groups the replaced file's
    // ACL named lost their rights, and its user attributes (AttributesLost) and owner were not
    // given.
    NotGivenByName = 1u << 10,
    // There, where it takes its bits only as a copy made with them, that copy could not be made
    // or filled (`copyError`, the system's error: a disk with no room for a second copy): it has
    // the bits it was made with, its owner's alone.
    CopyFailed = 1u << 11,
};

// What a file lacks, and what it was due that it could not have.
struct Shortfall {
    unsigned reasons = 0;
    gid_t group = 0;
    uid_t owner = 0;
    std::vector<std::string> attributes;
    int attributesError = 0;
    // The users and groups the replaced file's ACL let in that the file made does not, for a file
    // not given that ACL (NotGivenByName), each with the rights it lost.
    std::vector<NamedRights> lostUsers;
    std::vector<NamedRights> lostGroups;
    int copyError = 0;

    void Add(ShortfallReason reason) { reasons |= static_cast<unsigned>(reason); }
    void Drop(ShortfallReason reason) { reasons &= ~static_cast<unsigned>(reason); }
    bool Has(ShortfallReason reason) const {
        return (reasons & static_cast<unsigned>(reason)) != 0;
    }
    bool Any() const { return reasons != 0; }
};

struct PermissionShortfall {
    std::string path;
    Shortfall lacking;
    // As read back from the file once it had all it could be given.
    mode_t mode = 0;
    FileAccess access;
};

void ClearPermissionShortfalls();
// Records the file open as `fd` (read back now), which will be or is at `path`.
void RecordPermissionShortfall(std::string_view path, int fd, const Shortfall& lacking) noexcept;
std::vector<PermissionShortfall> PermissionShortfalls();

// While one lives, what its thread records, clears and reads is this record of its own, as for
// OwnFileFailure (file_failure.h): a file the program keeps for itself leaves alone what the end
// of a save or render under way will tell.
class OwnPermissionShortfalls {
public:
    OwnPermissionShortfalls();
    ~OwnPermissionShortfalls();
    OwnPermissionShortfalls(const OwnPermissionShortfalls&) = delete;
    OwnPermissionShortfalls& operator=(const OwnPermissionShortfalls&) = delete;

private:
    friend struct ShortfallSlot;

    std::vector<PermissionShortfall> m_files;
    OwnPermissionShortfalls* m_outer;
};
