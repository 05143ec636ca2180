#include "engine/files/file_permissions.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"

namespace {

constexpr const char* AccessAclName = "system.posix_acl_access";
constexpr const char* DefaultAclName = "system.posix_acl_default";

// The stored form of an ACL: a little-endian version (2), then entries of a tag, the rights
// and the user or group id.
constexpr size_t AclHeaderBytes = 4;
constexpr size_t AclEntryBytes = 8;
constexpr uint16_t AclUserObj = 0x01;
constexpr uint16_t AclGroupObj = 0x04;
constexpr uint16_t AclMask = 0x10;
constexpr uint16_t AclOther = 0x20;

struct AclEntry {
    uint16_t tag;
    uint16_t rights;
    uint32_t id;
    bool operator<(const AclEntry& other) const {
        return std::tie(tag, id, rights) < std::tie(other.tag, other.id, other.rights);
    }
    bool operator==(const AclEntry&) const = default;
};

uint32_t Little(const char* at, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

void PutLittle(char* at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The entries in a set order, so that two ACLs that grant the same compare equal.
std::vector<AclEntry> AclEntries(const std::string& acl) {
    std::vector<AclEntry> entries;
    for (size_t at = AclHeaderBytes; at + AclEntryBytes <= acl.size(); at += AclEntryBytes) {
        const char* entry = acl.data() + at;
        entries.push_back({static_cast<uint16_t>(Little(entry, 2)),
                           static_cast<uint16_t>(Little(entry + 2, 2)), Little(entry + 4, 4)});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The ACL with the rights of every entry of `tag` set to `rights`.
std::string WithRights(std::string acl, uint16_t tag, uint16_t rights) {
    for (size_t at = AclHeaderBytes; at + AclEntryBytes <= acl.size(); at += AclEntryBytes)
        if (Little(acl.data() + at, 2) == tag) PutLittle(acl.data() + at + 2, rights, 2);
    return acl;
}

uint16_t RightsOf(const std::string& acl, uint16_t tag) {
    for (const AclEntry& entry : AclEntries(acl))
        if (entry.tag == tag) return entry.rights;
    return 0;
}

// The bits that grant no more than the ACL without the entries it names: the owner's, the
// file's group's within the mask, and everyone's.
mode_t ModeWithoutNamedEntries(const DuePermissions& due) {
    const mode_t group = RightsOf(due.acl, AclGroupObj) & RightsOf(due.acl, AclMask);
    return (due.mode & ~static_cast<mode_t>(0777)) | (RightsOf(due.acl, AclUserObj) << 6) |
           (group << 3) | RightsOf(due.acl, AclOther);
}

// The file's access ACL through a read (ENODATA: none); false where it cannot be read.
bool ReadAcl(const std::function<ssize_t(char*, size_t)>& read, std::string* acl) {
    std::array<char, 4096> buffer{};
    const ssize_t got = read(buffer.data(), buffer.size());
    if (got >= 0) {
        acl->assign(buffer.data(), static_cast<size_t>(got));
        return true;
    }
    acl->clear();
    return errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP;
}

// The ACL of a file open by O_PATH, which the xattr calls take only by the name /proc gives it;
// without /proc the file is opened for reading, and must still be the same file.
bool ReadAclOf(int pathFd, int folderFd, const char* name, const struct stat& agreed,
               std::string* acl) {
    const std::string self = DescriptorPath(pathFd);
    if (ReadAcl([&](char* b, size_t s) { return ::getxattr(self.c_str(), AccessAclName, b, s); },
                acl))
        return true;
    if (errno != ENOENT) return false;
    const FdHandle file(
        OpenToReadAt(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || info.st_dev != agreed.st_dev ||
        info.st_ino != agreed.st_ino)
        return false;
    return ReadAcl([&](char* b, size_t s) { return ::fgetxattr(file.get(), AccessAclName, b, s); },
                   acl);
}

bool HasAcl(int fd, std::string* acl) {
    return ReadAcl([&](char* b, size_t s) { return ::fgetxattr(fd, AccessAclName, b, s); }, acl) &&
           !acl->empty();
}

// Narrower by the rights of a group the file could not be given. With an ACL the group bits are
// its mask, which the named users' rights pass through: only the group's own entry loses them.
DuePermissions WithoutGroupRights(DuePermissions due) {
    due.mode &= ~static_cast<mode_t>(S_ISGID);
    if (due.acl.empty())
        due.mode &= ~static_cast<mode_t>(S_IRWXG);
    else
        due.acl = WithRights(due.acl, AclGroupObj, 0);
    due.group.reset();
    return due;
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

}  // namespace

DuePermissions PermissionsDue(int folderFd, const char* name,
                              const std::optional<FileIdentity>& agreed, mode_t newFileMode) {
    DuePermissions due;
    due.mode = newFileMode & 07777;
    if (!agreed) return due;
    const FdHandle file(OpenToReadAt(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        IdentityOf(info) != *agreed) {
        due.mode &= S_IRWXU;
        due.agreedFileGone = true;
        return due;
    }
    if (!CouldOnlyBeChosen(info, folderFd)) return due;
    due.newFile = false;
    due.mode = info.st_mode & 07777;
    due.group = info.st_gid;
    // Only root may give a file away; anyone else's new file stays their own.
    if (::geteuid() == 0) due.owner = info.st_uid;
    // An ACL that cannot be read leaves only what the bits grant without its named entries: the
    // group bits may be its mask, wider than the file's group.
    if (!ReadAclOf(file.get(), folderFd, name, info, &due.acl)) due.mode &= ~S_IRWXG;
    return due;
}

mode_t ModeUnderDefaultAcl(int folderFd, mode_t mode) {
    const std::string self = DescriptorPath(folderFd);
    std::string acl;
    if (!ReadAcl([&](char* b, size_t s) { return ::getxattr(self.c_str(), DefaultAclName, b, s); },
                 &acl) ||
        acl.empty())
        return mode;
    bool masked = false;
    for (const AclEntry& entry : AclEntries(acl)) masked = masked || entry.tag == AclMask;
    const mode_t group = RightsOf(acl, masked ? AclMask : AclGroupObj);
    return mode & ((RightsOf(acl, AclUserObj) << 6) | (group << 3) | RightsOf(acl, AclOther));
}

PermissionsGiven GivePermissions(int fd, const DuePermissions& wanted) {
    DuePermissions due = wanted;
    bool whole = true;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return PermissionsGiven::NotTaken;
    if (due.owner && due.group && info.st_uid != *due.owner)
        (void)::fchown(fd, *due.owner, *due.group);
    if (due.group && ::fstat(fd, &info) == 0 && info.st_gid != *due.group &&
        ::fchown(fd, static_cast<uid_t>(-1), *due.group) != 0) {
        // A group the user does not belong to: the file stays in the folder's, without rights.
        due = WithoutGroupRights(due);
        whole = false;
    }
    if (!due.newFile) {
        if (!due.acl.empty() &&
            ::fsetxattr(fd, AccessAclName, due.acl.data(), due.acl.size(), 0) != 0) {
            due.mode = ModeWithoutNamedEntries(due);
            due.acl.clear();
            whole = false;
        }
        // Entries inherited from the folder's default ACL, which the agreed file does not have.
        if (due.acl.empty()) (void)::fremovexattr(fd, AccessAclName);
    }
    // After the owner and group, whose change clears the set-id bits.
    (void)::fchmod(fd, due.mode);
    if (!HasPermissions(fd, due)) return PermissionsGiven::NotTaken;
    return whole ? PermissionsGiven::Whole : PermissionsGiven::Narrowed;
}

int MakeFileWithMode(int folderFd, const char* name, mode_t mode) {
    // The umask belongs to the process, and setting it would widen every file that another
    // thread makes meanwhile: a thread of its own that shares nothing of the process's file
    // system state but its descriptors makes the file.
    int fd = -1;
    int error = 0;
    try {
        std::thread maker([&] {
            if (::unshare(CLONE_FS) != 0) {
                error = errno;
                return;
            }
            ::umask(0);
            fd = MakeNewFileAt(folderFd, name, mode);
            if (fd < 0) error = errno;
        });
        maker.join();
    } catch (const std::system_error& failure) {
        // No room for a thread (memory runs short): no file.
        error = failure.code().value();
    }
    errno = error;
    return fd;
}
