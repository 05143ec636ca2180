#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// What the makers of temporary files and render folders leave for the sweeps of leftovers
// (leftover_sweep.h), and what a sweep reads back: the tag of a folder as it was reached, and
// the lock (flock) that marks what a running copy still uses.

// The tag of a folder as this process reaches it: eight lowercase hexadecimal digits of its
// device and inode. One folder reached both directly and through a FUSE view has a tag for each
// way, and a lock taken one way is not seen the other; each way judges only its own.
std::string FolderTag(const struct stat& folder);

// Whether the sweeps run in a folder: only on file systems of this machine's own disks and
// memory (not FUSE, NFS or SMB/CIFS), where a lock reaches every writer. On a network or
// user-space file system a copy on another machine, or behind the user-space server, may be
// writing without this machine seeing its lock, so no sweep judges anything there, and what is
// made there needs no lock.
bool SweepsRunIn(int folderFd);

// Takes the lock that keeps what it marks out of the sweeps, for as long as its open file stays
// open: 0; EWOULDBLOCK when another holds it; else the system's error (ENOLCK, EOPNOTSUPP: a
// file system that gives no locks).
int HoldAgainstSweeps(int fd);

// Whether `name` in the folder still names the open file `fd`.
bool NamesFile(int folderFd, const char* name, int fd);

// Stand-ins for the system's lock call (flock's arguments and answer, errno set) and for the
// file system type of a folder (fstatfs's f_type; -1 when unknown), so that tests meet file
// systems this machine does not have: an NFS share without its lock service. Null puts the
// system's back. Tests only, while nothing else makes or sweeps files.
using LockCall = int (*)(int fd, int operation);
using FileSystemTypeCall = int64_t (*)(int folderFd);
void SetLockCallForTests(LockCall call);
void SetFileSystemTypeForTests(FileSystemTypeCall call);
