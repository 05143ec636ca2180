#pragma once

#include <sys/types.h>

#include <string>

// The type of the mount that a device number (st_dev) is, as /proc/self/mountinfo names it
// ("ext4", "fuseblk", "fuse.sshfs", "fuse.fusefat"): read from this machine's own table, so that
// a share's server is never asked. Empty when it is not listed.
std::string MountTypeOf(dev_t device);

// Whether that type is any driver's in user space (FUSE), which may keep no change times.
bool IsFuseType(const std::string& type);

// Whether a volume is FAT or exFAT, by statfs's f_type and the device (st_dev) of a file or
// folder on it: the kernel's drivers by their type, a driver in user space by this machine's
// table (IsUserSpaceFatType). Such a volume gives every file the permissions it was mounted
// with and keeps no change time of its own.
bool IsFatVolume(long fileSystemType, dev_t device);

// Whether a folder (a descriptor of it) is on a FAT or exFAT volume that a driver in user space
// serves (IsUserSpaceFatType).
bool IsUserSpaceFatFolder(int folderFd);

// Whether that type is a FAT driver's in user space (exFAT or NTFS over a block device, fusefat
// over an image), whose files all have the permissions the volume was mounted with and whose
// change time is stamped as the modification time or not kept at all.
bool IsUserSpaceFatType(const std::string& type);
