#pragma once

#include <sys/stat.h>

// Looks at files as their file system has them now, never as the kernel remembers them. For a
// file system that a program serves (FUSE) the kernel keeps what it was last told for a while (a
// second, as views are usually mounted), and such a server looks up each call by the file's name:
// another user may meanwhile have put another file under that name on the disk behind a view, and
// a look from the kernel's memory, or at the program's own open file, would still show the one
// before. These looks ask the file system every time; a local disk answers as stat would.

// Looks at the entry `name` of the folder (AT_FDCWD: a path), its link followed where asked: 0,
// or the system's error. Where the server finds another kind of file under the name than the
// kernel knew (a link put in place of a file), the kernel forgets the one it knew and the name is
// looked at again.
int LookAtEntry(int folderFd, const char* name, bool followLinks, struct stat* info);
// Looks at an open file (O_PATH will do) as its file system has it now: 0, or the system's error.
// On a served file system this is whatever file its name holds by then.
int LookAtOpenFile(int fd, struct stat* info);
