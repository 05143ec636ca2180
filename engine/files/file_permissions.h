#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "engine/files/file_identity.h"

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
    bool newFile = true;
    // The agreed file was gone, or another file, by then: what it granted can no longer be read,
    // and a new file's permissions may grant more, so the file is its owner's alone (the bits
    // above), which is less than may be due and is to be told.
    bool agreedFileGone = false;
};

// The permissions due to a new file that takes the name `name` of the folder (no link followed)
// in place of what the user agreed to replace there: `agreed`, the regular file's identity, or
// none where the name was free. They are that file's, read from it now, while it is still that
// file, and only where no one but the user, root or the folder's owner could have put it there
// (it is the user's or root's, or no one but its owner may make files in the folder, whose owner
// it is); a new file's of the folder (`newFileMode`: the umask's, or the folder's default ACL's)
// where the name was free or the file is another user's in a folder others may write in; and the
// owner's alone (agreedFileGone) where the file is gone or another.
DuePermissions PermissionsDue(int folderFd, const char* name,
                              const std::optional<FileIdentity>& agreed, mode_t newFileMode);

// The permission bits of a new file made with `mode` in the folder (a descriptor of it; O_PATH will
// do) where the file system cannot show them itself: `mode` less what the folder's default ACL, if
// it has one, does not grant its owner, its mask (or group) and everyone else.
mode_t ModeUnderDefaultAcl(int folderFd, mode_t mode);

// Gives the open file the permissions and reads them back. A group the user may not give it
// takes the group's rights with it, and an ACL the file system refuses takes the rights of
// everyone it names: what the file is given is never wider than what is due. Whole: it has
// them; Narrowed: it has them less those; NotTaken: the file system refused or ignored the
// change of its bits (a share that refuses chmod), and the file may have only part of them,
// none wider than due.
enum class PermissionsGiven { Whole, Narrowed, NotTaken };
PermissionsGiven GivePermissions(int fd, const DuePermissions& due);

// Makes a new file in the folder with the permission bits from the start, whatever the umask,
// for a file system that refuses or ignores chmod: its descriptor (read and write), or -1 with
// errno set.
int MakeFileWithMode(int folderFd, const char* name, mode_t mode);
