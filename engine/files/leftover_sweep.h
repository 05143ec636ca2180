#pragma once

#include <sys/stat.h>

#include <string>

// What killed copies of the program leave behind, and its removal. Each copy holds a lock
// (flock) on every temporary file it is writing (temporary_files.h) and on the lock file of its
// render folder (private_render_folder.h) until it is gone, taken before the file has its name
// where the file system makes nameless files, else at once after; the lock goes with the copy,
// however it ends. A sweep removes a leftover only when all of these hold:
// - the folder lies on a local file system (not FUSE, NFS or SMB), where locks reach every
//   writer;
// - its maker reached the folder as the sweep does: the maker wrote the folder's tag (FolderTag:
//   the device and inode it saw) into the temporary file's name or the lock file. One folder
//   reached both directly and through a FUSE view has a tag for each way, and a lock taken one
//   way is not seen the other, so each way leaves the other's files alone;
// - it is this user's and has exactly the program's form: a regular file with a temporary name;
//   a render folder of mode 0700 holding its lock file;
// - nothing has changed it for an hour, which also covers the moment between the making of a
//   named file and its lock;
// - its lock is free: no running copy holds it.

// The tag of a folder as this process reaches it: eight lowercase hexadecimal digits.
std::string FolderTag(const struct stat& folder);

// Takes the lock that keeps a file in use out of the sweeps, for as long as its open file stays
// open: 0; EWOULDBLOCK when another holds it; else the system's error (a file system that gives
// no locks).
int HoldAgainstSweeps(int fd);

// Whether `name` in the folder still names the open file `fd`.
bool NamesFile(int folderFd, const char* name, int fd);

// Removes the temporary files that killed copies left in the folder (a descriptor of it, O_PATH
// will do).
void SweepStaleTemporaryFiles(int folderFd);
// Removes the render folders that killed copies left in `parent`, with everything in them.
void SweepStaleRenderFolders(const std::string& parent);

// Removes what the folder holds, the folders in it with their contents, never following a link
// out of it.
void RemoveFolderContents(int folderFd);
