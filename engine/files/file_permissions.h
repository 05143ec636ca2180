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
};

// What a new file in a folder gets: `newFileMode` (the umask's, or the folder's default ACL's).
DuePermissions NewFilePermissions(mode_t newFileMode);
// The permissions of the regular file `name` of the folder (no link followed), only while it is
// still `agreed`; none once it is another file or gone.
std::optional<DuePermissions> ReadAgreedPermissions(int folderFd, const char* name,
                                                    const FileIdentity& agreed);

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
