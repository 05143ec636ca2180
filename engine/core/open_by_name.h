#pragma once

#include <sys/types.h>

#include <string>

#include "engine/core/file_handle.h"

// Where the program opens a file or folder by its name, other than the new files of
// engine/placing/temporary_files.cpp: only in ways that cannot change a file that is there, since
// a name may lead elsewhere by the time it is opened (a link another user put there). Reading
// what it leads to, or making a file where nothing is yet, harms nothing. The named-write check
// (scripts/check_named_writes.sh) lets no other object file import open, openat or fopen, and no
// object but the copy's lock import OpenLockFileAt.

// open(2) to read: O_RDONLY or O_PATH, with any of O_DIRECTORY, O_NOFOLLOW, O_NONBLOCK, O_NOCTTY
// and O_CLOEXEC. Any other flag (one that writes, makes or truncates) is refused with EINVAL.
// The descriptor, or -1 with errno set, as open.
int OpenToRead(const char* path, int flags);
// The same for a name in the folder folderFd (AT_FDCWD: the current folder), as openat.
int OpenToReadAt(int folderFd, const char* name, int flags);
// fopen(path, "rb"), the descriptor closed on exec; null with errno set.
FilePtr OpenStreamToRead(const char* path);
// The whole of a small file of the system (/proc, /sys); empty when it cannot be read.
std::string ReadSmallFile(const std::string& path);
// The name /proc gives an open descriptor, for the calls that take a file only by a name
// (getxattr on an O_PATH descriptor, linkat of a nameless file).
std::string DescriptorPath(int fd);
// A new file, read and write, under a name in the folder folderFd that nothing has yet (not
// even a link, which is never followed), with the mode given: as openat with O_CREAT | O_EXCL.
int MakeNewFileAt(int folderFd, const char* name, mode_t mode);
// A new file, read and write, open to its owner alone, in the folder at the path, under no name
// (O_TMPFILE): nothing else can reach it, and it is gone once its last descriptor closes, however
// the program ends. -1 with errno set, as open (EOPNOTSUPP or EISDIR where the folder's file
// system or the kernel makes no such file).
int MakeNamelessFileIn(const char* folder);
// The one file opened by name to write that may be there already: a copy's lock file in the
// program's own runtime folder (0700, which no one else enters), read and write, made (0600)
// where missing, never through a link and never waiting on a FIFO.
int OpenLockFileAt(int folderFd, const char* name);
