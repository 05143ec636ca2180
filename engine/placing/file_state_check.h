#pragma once

#include <sys/types.h>

#include <string>

#include "engine/placing/file_identity.h"

// Whether a file this process wrote still holds what it wrote, as the next render judges its own
// files before it asks about them.

// Whether the file system of the path, where the file `file` is, keeps a change time the system
// sets on every change: not FAT and exFAT (statfs's f_type), nor a disk that a program in user
// space serves (FUSE over a block device: exFAT and NTFS drivers; fusefat over an image), which
// stamp it as the modification time or not at all. On a device number of its own (tmpfs, NFS,
// SMB, any FUSE file system) the file system is not asked: a change time of its own, other than
// the modification time, is kept; one that is the modification time to the nanosecond is kept
// only off FUSE (a driver there may have none, and copy the modification time).
bool KeepsChangeTimes(const std::string& path, const FileIdentity& file);

// Whether the file at path, whose identity is `now`, is still the state written: the same file,
// size and modification time, and the same change time where the file system keeps one. Where
// only the change time differs (a hard-link backup, an archiver that put the access time back)
// or where it tells nothing, the bytes decide: their digest against the one written; without a
// written digest, the identity alone.
bool IsStillAsWritten(const std::string& path, const FileState& written, const FileIdentity& now);
