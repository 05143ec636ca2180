#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/placing/extended_attributes.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/permission_shortfalls.h"

// The permissions a new file of a save or render is due as it takes its target's name, and how
// it is given them. They come from the file the user agreed to replace, read from that very file
// as it is placed, or, where the name was free, are what a new file of the folder gets; never
// from whatever else stands under the name.

struct DuePermissions {
    // The permission bits (07777), as the agreed file has them or as a new file gets them.
    mode_t mode = 0600;
    // The agreed file's group and, for root alone, its owner; none for a new file, which keeps
    // the group the folder gave it.
    std::optional<gid_t> group;
    std::optional<uid_t> owner;
    // The agreed file's access ACL as the system stores it (system.posix_acl_access); empty
    // when it has none. A new file keeps the ACL its folder's default ACL gave it.
    std::string acl;
    // The agreed file's attributes in the user's namespace (user.*: a file manager's tags, where
    // the file came from), which the new file keeps, and the names of those that could not be
    // read from it.
    std::vector<NamedAttribute> attributes;
    std::vector<std::string> unreadAttributes;
    // The system's error where the names of those attributes could not be listed (0: they
    // were): the new file then gets none of them, which is to be told.
    int unlistedAttributes = 0;
    bool newFile = true;
    // The agreed file was gone, or another file, by then: what it granted can no longer be read,
    // and a new file's permissions may grant more, so the file is its owner's alone (the bits
    // above), which is less than may be due and is to be told.
    bool agreedFileGone = false;
    // The agreed file's ACL could not be read: the group's bits, which may be its mask and so
    // wider than the group's own rights, were dropped from `mode`, which is to be told.
    bool aclUnread = false;
};

// The permissions due to a new file that takes the name `name` of the folder (no link followed)
// in place of what the user agreed to replace there: `agreed`, the regular file's identity, or
// none where the name was free. They are that file's, read from it now, while it is still that
// file, and only where no one but the user, root or the folder's owner could have put it there
// (it is the user's or root's, or no one but its owner may make files in the folder, whose owner
// it is); a new file's of the folder (`newFileMode`: the umask's, or the folder's default ACL's)
// where the name was free or the file is another user's in a folder others may write in; and the
// owner's alone (agreedFileGone) where the file is gone or another. ACLs and attributes of any
// size are read whole.
DuePermissions PermissionsDue(int folderFd, const char* name,
                              const std::optional<FileIdentity>& agreed, mode_t newFileMode);

// The permission bits of a new file made with `mode` in the folder (a descriptor of it; O_PATH will
// do) where the file system cannot show them itself: `mode` less what the folder's default ACL, if
// it has one, does not grant its owner, its mask (or group) and everyone else.
mode_t ModeUnderDefaultAcl(int folderFd, mode_t mode);

// What a file was given of its due permissions, and what it lacks, and why.
struct PermissionsGiven {
    Shortfall lacking;
    // Whether it has the due bits (less the rights of a group it could not have): false where
    // the file system refused or ignored them.
    bool bitsTaken = true;
};

// Gives the open file the permissions, owner, group, ACL and user attributes due, and reads
// them back. A group the user may not give it takes the group's own rights with it (the user's
// group keeps only what everyone has), and an ACL the file system refuses takes the rights of
// everyone it names: what the file is given is never wider than what is due. Each thing the file
// lacks is named in `lacking`, only where it changes what someone may do: a group whose rights
// were everyone's anyway is not missed.
PermissionsGiven GivePermissions(int fd, const DuePermissions& due);

// What a file made with `made` (its bits, and in the due group where it could be made there:
// CopyModeFor, MakeFileWithMode) lacks of its due permissions, where no call may give it more
// (a folder on a file system that a program serves, where others may change names): the ACL's
// named users and groups, the user attributes and the owner, each told only where it was due; a
// group it is not in; bits the file system refused. Only looks at the file.
PermissionsGiven JudgeMadeWithBits(int fd, const DuePermissions& due, mode_t made);

// Whether the file system of the folder gives every file the permissions it was mounted with,
// whatever is asked: FAT and exFAT through the kernel's drivers or through drivers in user space
// (mount_type.h), as a USB stick is mounted.
bool FileSystemDecidesModes(int folderFd);
// Whether a file made with `asked` shows bits it was not asked for: the file system decided them.
inline bool GaveBitsNotAsked(const struct stat& made, mode_t asked) {
    return (made.st_mode & 0777 & ~asked) != 0;
}
// On such a file system, what the open file, given what it could be (`given`), lacks: its bits
// are the file system's, as every file's there, and are told only where they let someone read or
// write whom the agreed file, or where none was agreed a file as the file system makes it
// (`made`, this file as it was made), would not have let.
Shortfall JudgeFixedPermissions(int fd, const DuePermissions& due, const struct stat& made,
                                Shortfall given);

// The bits a copy made for a file system that refuses or ignores chmod takes from its start
// (MakeFileWithMode): the due bits as the file's own entries grant them (an ACL's named users
// come only with the ACL), less the group's where the copy cannot be made in the due group, so
// that no other group may open it meanwhile.
mode_t CopyModeFor(int folderFd, const DuePermissions& due);
// Makes a new file in the folder with the permission bits from the start, whatever the umask,
// for a file system that refuses or ignores chmod, in `group` where it can be made there (root,
// the user's own groups as the system counts them for a new file, a folder that gives its own):
// where it is not made there after all, it is made again without the group's bits. Its
// descriptor (read and write), or -1 with errno set.
int MakeFileWithMode(int folderFd, const char* name, mode_t mode, std::optional<gid_t> group);
