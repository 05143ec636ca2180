#include "engine/placing/file_permissions.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"
#include "engine/placing/file_access.h"
#include "engine/placing/fresh_look.h"
#include "engine/placing/mount_type.h"
#include "engine/placing/stored_acl.h"

namespace {

// The bits that grant no more than the ACL without the entries it names: the owner's, the
// file's group's within the mask, and everyone's, each no more than what every user it names has
// within the mask (a user kept out may be in the group), and everyone's no more than what every
// group it names has: without their entries those fall to the group's or everyone's rights.
mode_t ModeWithoutNamedEntries(const DuePermissions& due) {
    const unsigned mask = HasEntry(due.acl, AclMask) ? RightsOf(due.acl, AclMask) : 7u;
    unsigned users = 7;
    unsigned groups = 7;
    for (const AclEntry& entry : AclEntries(due.acl)) {
        if (entry.tag == AclUser) users &= entry.rights & mask;
        if (entry.tag == AclGroup) groups &= entry.rights & mask;
    }
    const mode_t group = RightsOf(due.acl, AclGroupObj) & mask & users;
    const mode_t other = RightsOf(due.acl, AclOther) & users & groups;
    return (due.mode & ~static_cast<mode_t>(0777)) | (RightsOf(due.acl, AclUserObj) << 6) |
           (group << 3) | other;
}

bool KeepsNoAcls(int error) {
    return error == ENODATA || error == EOPNOTSUPP || error == ENOTSUP;
}

// The agreed file's ACL (none: empty) and user attributes, through the system's calls for it:
// by the name /proc gives its O_PATH descriptor, or without /proc by a descriptor opened to read
// it, which must still be the same file. False where the ACL cannot be read; attributes whose
// names cannot be listed are noted with the system's error.
bool ReadAgreedAttributes(int pathFd, int folderFd, const char* name, const struct stat& agreed,
                          DuePermissions* due) {
    const auto unreached = [&](int error) {
        due->unlistedAttributes = error;
        return false;
    };
    const std::string self = DescriptorPath(pathFd);
    AttributeCall get = GetAttributeByPath(self);
    AttributeCall list = ListAttributesByPath(self);
    FdHandle file;
    struct stat reached {};
    if (::stat(self.c_str(), &reached) != 0) {
        if (errno != ENOENT) return unreached(errno);
        file = FdHandle(OpenToReadAt(folderFd, name,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.get(), &info) != 0) return unreached(errno);
        // Another file under the name since the look: the agreed one is no longer there.
        if (info.st_dev != agreed.st_dev || info.st_ino != agreed.st_ino) return unreached(ENOENT);
        get = GetAttributeOf(file.get());
        list = ListAttributesOf(file.get());
    }
    due->unlistedAttributes =
        ReadUserAttributes(list, get, &due->attributes, &due->unreadAttributes);
    const int read = ReadWholeAttribute(get, AccessAclName, &due->acl);
    if (read != 0) due->acl.clear();
    return read == 0 || KeepsNoAcls(read);
}

bool HasAcl(int fd, std::string* acl) {
    const int read = ReadWholeAttribute(GetAttributeOf(fd), AccessAclName, acl);
    if (read != 0) acl->clear();
    return read == 0 && !acl->empty();
}

unsigned OwnRights(const DuePermissions& due) {
    return due.acl.empty() ? (due.mode >> 3) & 7 : RightsOf(due.acl, AclGroupObj);
}

// What the user's own group keeps of a group the file could not be given: what everyone has
// anyway, and no more than every group the ACL names has, so that no member of the user's group
// (who may belong to any of those, or to the group lost) gains by it.
unsigned KeptGroupRights(const DuePermissions& due) {
    unsigned kept = OwnRights(due) & due.mode & 7;
    for (const AclEntry& entry : AclEntries(due.acl))
        if (entry.tag == AclGroup) kept &= entry.rights;
    return kept;
}

// Whether losing the group changes what anyone may do: its own rights (within the mask) were not
// everyone's, or the user's group, now the file's, keeps less than everyone has.
bool GroupRightsMatter(const DuePermissions& due) {
    const unsigned mask = due.acl.empty() ? 7u : RightsOf(due.acl, AclMask);
    const unsigned everyone = due.mode & 7;
    return (OwnRights(due) & mask) != everyone || (KeptGroupRights(due) & mask) != everyone;
}

// Narrower by the rights of a group the file could not be given. With an ACL the group bits are
// its mask, which the named users' rights pass through: only the group's own entry loses them.
DuePermissions WithoutGroupRights(DuePermissions due) {
    const unsigned kept = KeptGroupRights(due);
    due.mode &= ~static_cast<mode_t>(S_ISGID);
    if (due.acl.empty())
        due.mode = (due.mode & ~static_cast<mode_t>(S_IRWXG)) | static_cast<mode_t>(kept << 3);
    else
        due.acl = WithRights(due.acl, AclGroupObj, static_cast<uint16_t>(kept));
    due.group.reset();
    return due;
}

bool IsMemberOf(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int listed = ::getgroups(count, groups.data());
    return listed > 0 &&
           std::find(groups.begin(), groups.begin() + listed, group) != groups.begin() + listed;
}

// Whether no one but the user, root or the folder's owner could have put the file in the folder,
// so that its permissions are ones the user chose, or accepted: another user may put a file of
// theirs (one anyone may write, say) under the name in a folder others may write in, just before
// it is replaced.
bool CouldOnlyBeChosen(const struct stat& file, int folderFd) {
    const uid_t user = ::geteuid();
    if (file.st_uid == user || file.st_uid == 0) return true;
    struct stat folder {};
    return ::fstat(folderFd, &folder) == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           (folder.st_uid == user || folder.st_uid == 0 || folder.st_uid == file.st_uid);
}

// Whether the file has the permissions: the bits exactly (a set-id bit the system cleared aside)
// and the same ACL, or none where none is due.
bool HasPermissions(int fd, const DuePermissions& due) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const mode_t bits = info.st_mode & 07777;
    if ((bits & 0777) != (due.mode & 0777) || (bits & ~due.mode) != 0) return false;
    if (due.group && info.st_gid != *due.group) return false;
    if (due.newFile) return true;
    std::string acl;
    const bool has = HasAcl(fd, &acl);
    return due.acl.empty() ? !has : has && AclEntries(acl) == AclEntries(due.acl);
}

// Gives the file the attributes, while it is still its owner's to write (a file due to be
// read-only would take none later): the names of those it did not take.
std::vector<std::string> GiveAttributes(int fd, const std::vector<NamedAttribute>& attributes) {
    std::vector<std::string> refused;
    for (const NamedAttribute& attribute : attributes)
        if (::fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                        0) != 0)
            refused.push_back(attribute.name);
    return refused;
}

// Whether a new file made by this thread in the folder is in the group from its start: the
// folder's own where it gives it (set-group-ID), else the thread's file system group, which root
// may set to any and anyone else to their real, effective or saved one.
bool CanMakeFilesIn(int folderFd, gid_t group) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) == 0 && (folder.st_mode & S_ISGID) != 0)
        return folder.st_gid == group;
    if (::geteuid() == 0) return true;
    gid_t real = 0, effective = 0, saved = 0;
    return ::getresgid(&real, &effective, &saved) == 0 &&
           (group == real || group == effective || group == saved);
}

// Makes the file from a thread of its own, which shares nothing of the process's file system
// state but its descriptors: the umask and the file system group belong to it alone, and setting
// them for the process would widen every file another thread makes meanwhile.
int MakeFromOwnThread(int folderFd, const char* name, mode_t mode, std::optional<gid_t> group,
                      int* error) {
    if (::unshare(CLONE_FS) != 0) {
        *error = errno;
        return -1;
    }
    ::umask(0);
    // Refused quietly where the user may not (the file is then looked at below).
    if (group) (void)::setfsgid(*group);
    int fd = MakeNewFileAt(folderFd, name, mode);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat info {};
    if (!group || (mode & S_IRWXG) == 0 || (::fstat(fd, &info) == 0 && info.st_gid == *group))
        return fd;
    // Another group after all (a share that gives its own): before a byte is in it, it goes, and
    // a file without the group's bits takes its place.
    ::close(fd);
    ::unlinkat(folderFd, name, 0);
    fd = MakeNewFileAt(folderFd, name, mode & ~static_cast<mode_t>(S_IRWXG));
    if (fd < 0) *error = errno;
    return fd;
}

}  // namespace

DuePermissions PermissionsDue(int folderFd, const char* name,
                              const std::optional<FileIdentity>& agreed, mode_t newFileMode) {
    DuePermissions due;
    due.mode = newFileMode & 07777;
    if (!agreed) return due;
    const FdHandle file(OpenToReadAt(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The same file by its number alone: one whose owner changed its permissions, or that a
    // program wrote in, since it was agreed to is still that file, and its permissions now are
    // the ones due (a placing over what was agreed has looked at the whole identity already).
    const auto isAgreed = [&](const struct stat& seen) {
        return S_ISREG(seen.st_mode) && seen.st_dev == agreed->device &&
               seen.st_ino == agreed->inode;
    };
    const auto gone = [&] {
        DuePermissions mine;
        mine.mode = newFileMode & S_IRWXU;
        mine.agreedFileGone = true;
        return mine;
    };
    if (!file || LookAtOpenFile(file.get(), &info) != 0 || !isAgreed(info)) return gone();
    if (!CouldOnlyBeChosen(info, folderFd)) return due;
    due.newFile = false;
    due.mode = info.st_mode & 07777;
    due.group = info.st_gid;
    // Only root may give a file away; anyone else's new file stays their own.
    if (::geteuid() == 0) due.owner = info.st_uid;
    // An ACL that cannot be read leaves only what the bits grant without its named entries: the
    // group bits may be its mask, wider than the file's group.
    if (!ReadAgreedAttributes(file.get(), folderFd, name, info, &due)) {
        due.aclUnread = (due.mode & S_IRWXG) != 0;
        due.mode &= ~S_IRWXG;
    }
    // Looked at again once read: a file system that a program serves reads them by the name,
    // which another file may have taken meanwhile, and nothing is taken from that one.
    struct stat after {};
    if (LookAtOpenFile(file.get(), &after) != 0 || !isAgreed(after) ||
        IdentityOf(after) != IdentityOf(info))
        return gone();
    return due;
}

mode_t ModeUnderDefaultAcl(int folderFd, mode_t mode) {
    std::string acl;
    if (ReadWholeAttribute(GetAttributeByPath(DescriptorPath(folderFd)), DefaultAclName, &acl) !=
            0 ||
        acl.empty())
        return mode;
    const mode_t group = RightsOf(acl, HasEntry(acl, AclMask) ? AclMask : AclGroupObj);
    return mode & ((RightsOf(acl, AclUserObj) << 6) | (group << 3) | RightsOf(acl, AclOther));
}

PermissionsGiven GivePermissions(int fd, const DuePermissions& wanted) {
    DuePermissions due = wanted;
    PermissionsGiven given;
    if (due.agreedFileGone) given.lacking.Add(ShortfallReason::AgreedFileGone);
    if (due.aclUnread) given.lacking.Add(ShortfallReason::AclUnread);
    // Entries inherited from the folder's default ACL go first: a file system that keeps a file's
    // ACL and attributes in one room (ext4) would have less room for the attributes, which fit the
    // agreed file with its own ACL, given after them.
    if (!due.newFile) (void)::fremovexattr(fd, AccessAclName);
    std::vector<std::string> lost = GiveAttributes(fd, due.attributes);
    lost.insert(lost.end(), due.unreadAttributes.begin(), due.unreadAttributes.end());
    if (!lost.empty()) {
        given.lacking.Add(ShortfallReason::AttributesLost);
        given.lacking.attributes = std::move(lost);
    }
    if (due.unlistedAttributes != 0) {
        given.lacking.Add(ShortfallReason::AttributesUnlisted);
        given.lacking.attributesError = due.unlistedAttributes;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        given.bitsTaken = false;
        given.lacking.Add(ShortfallReason::BitsRefused);
        return given;
    }
    if (due.owner && info.st_uid != *due.owner)
        (void)::fchown(fd, *due.owner, due.group ? *due.group : static_cast<gid_t>(-1));
    // Read back, not taken from the call: a share may answer that it gave the group and not
    // have, and the group's bits would then go to the group the file is in.
    if (due.group && ::fstat(fd, &info) == 0 && info.st_gid != *due.group &&
        (::fchown(fd, static_cast<uid_t>(-1), *due.group) != 0 || ::fstat(fd, &info) != 0 ||
         info.st_gid != *due.group)) {
        // A group the user does not belong to: the file stays in the folder's, without the
        // group's own rights.
        if (GroupRightsMatter(due)) {
            given.lacking.Add(::geteuid() != 0 && !IsMemberOf(*due.group)
                                  ? ShortfallReason::GroupNotMember
                                  : ShortfallReason::GroupRefused);
            given.lacking.group = *due.group;
        }
        due = WithoutGroupRights(due);
    }
    if (!due.newFile) {
        if (!due.acl.empty() &&
            ::fsetxattr(fd, AccessAclName, due.acl.data(), due.acl.size(), 0) != 0) {
            due.mode = ModeWithoutNamedEntries(due);
            due.acl.clear();
            given.lacking.Add(ShortfallReason::AclRefused);
        }
    }
    // After the owner and group, whose change clears the set-id bits.
    (void)::fchmod(fd, due.mode);
    if (!HasPermissions(fd, due)) {
        given.bitsTaken = false;
        given.lacking.Add(ShortfallReason::BitsRefused);
    }
    if (due.owner && (::fstat(fd, &info) != 0 || info.st_uid != *due.owner)) {
        given.lacking.Add(ShortfallReason::OwnerRefused);
        given.lacking.owner = *due.owner;
    }
    return given;
}

// Notes who the due ACL let in (within its mask) that the file as it was made (`made`) keeps out
// of something, with the rights each lost: what its owner, group or everyone may still do is not
// lost.
static void NoteLostAclEntries(const DuePermissions& due, const struct stat& made,
                               Shortfall* lacking) {
    NoteLostNamedAccess(AccessOf(due.mode, made.st_uid, made.st_gid, due.acl),
                        AccessOf(made.st_mode, made.st_uid, made.st_gid, std::string()),
                        IsUserInGroup, &lacking->lostUsers, &lacking->lostGroups);
}

PermissionsGiven JudgeMadeWithBits(int fd, const DuePermissions& due, mode_t made) {
    PermissionsGiven given;
    if (due.agreedFileGone) given.lacking.Add(ShortfallReason::AgreedFileGone);
    if (due.aclUnread) given.lacking.Add(ShortfallReason::AclUnread);
    if (due.unlistedAttributes != 0) {
        given.lacking.Add(ShortfallReason::AttributesUnlisted);
        given.lacking.attributesError = due.unlistedAttributes;
    }
    struct stat info {};
    if (LookAtOpenFile(fd, &info) != 0) {
        given.bitsTaken = false;
        given.lacking.Add(ShortfallReason::BitsRefused);
        return given;
    }
    const std::vector<AclEntry> entries = AclEntries(due.acl);
    const bool namedEntries = std::any_of(entries.begin(), entries.end(), [](const AclEntry& e) {
        return e.tag == AclUser || e.tag == AclGroup;
    });
    const bool ownerDue = due.owner && info.st_uid != *due.owner;
    if (!due.newFile && (namedEntries || !due.attributes.empty() || ownerDue))
        given.lacking.Add(ShortfallReason::NotGivenByName);
    if (given.lacking.Has(ShortfallReason::NotGivenByName))
        NoteLostAclEntries(due, info, &given.lacking);
    std::vector<std::string> lost = due.unreadAttributes;
    for (const NamedAttribute& attribute : due.attributes) lost.push_back(attribute.name);
    if (!lost.empty()) {
        given.lacking.Add(ShortfallReason::AttributesLost);
        given.lacking.attributes = std::move(lost);
    }
    if (due.group && info.st_gid != *due.group && GroupRightsMatter(due)) {
        given.lacking.Add(::geteuid() != 0 && !IsMemberOf(*due.group)
                              ? ShortfallReason::GroupNotMember
                              : ShortfallReason::GroupRefused);
        given.lacking.group = *due.group;
    }
    if ((info.st_mode & 0777) != (made & 0777)) {
        given.bitsTaken = false;
        given.lacking.Add(ShortfallReason::BitsRefused);
    }
    return given;
}

bool FileSystemDecidesModes(int folderFd) {
    struct statfs system {};
    if (::fstatfs(folderFd, &system) != 0) return false;
    struct stat folder {};
    return ::fstat(folderFd, &folder) == 0 &&
           IsFatVolume(static_cast<long>(system.f_type), folder.st_dev);
}

Shortfall JudgeFixedPermissions(int fd, const DuePermissions& due, const struct stat& made,
                                Shortfall given) {
    given.Drop(ShortfallReason::BitsRefused);
    given.Drop(ShortfallReason::AgreedFileGone);
    FileAccess now;
    if (!ReadFileAccess(fd, &now)) return given;
    const FileAccess allowed = due.newFile
                                   ? AccessOf(made.st_mode, made.st_uid, made.st_gid, std::string())
                                   : AccessOf(due.mode, due.owner.value_or(now.owner),
                                              due.group.value_or(now.group), due.acl);
    if (LetsInMore(now, allowed, ::geteuid())) given.Add(ShortfallReason::FixedByFileSystem);
    return given;
}

mode_t CopyModeFor(int folderFd, const DuePermissions& due) {
    mode_t bits = (due.acl.empty() ? due.mode : ModeWithoutNamedEntries(due)) & 0777;
    if (due.group && !CanMakeFilesIn(folderFd, *due.group)) bits &= ~static_cast<mode_t>(S_IRWXG);
    return bits;
}

int MakeFileWithMode(int folderFd, const char* name, mode_t mode, std::optional<gid_t> group) {
    int fd = -1;
    int error = 0;
    try {
        std::thread maker([&] { fd = MakeFromOwnThread(folderFd, name, mode, group, &error); });
        maker.join();
    } catch (const std::system_error& failure) {
        // No room for a thread (memory runs short): no file.
        error = failure.code().value();
    }
    errno = error;
    return fd;
}
