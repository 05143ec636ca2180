#pragma once

#include <string>

#include "engine/core/fd_handle.h"

// The private file that a library writing a new file itself (the compressed AVI's encoder) writes
// into in its place, where the new file's folder is on a file system that a program in user space
// serves (FUSE): such a program may not keep a file written with seeks back (fusefat puts a write
// that goes back within the cluster the file ends in elsewhere in that cluster, and says nothing).
// Once the library is done, its bytes are copied in order into the new file (ReplacementFile),
// which so gets only writes in order and the digest every other file has.

// The temporary folder the user chose ($TMPDIR, an absolute path), else /tmp.
std::string TemporaryFolder();

// The folder staging files are made in: the temporary folder, unless it is on a file system that
// a program in user space serves, which may not make a nameless file, and would then keep the file
// removed while open under a long hidden name of its own (libfuse renames it to `.fuse_hidden…`,
// which fusefat's renames of long names damage the stick with). Then the first of /tmp, the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache) and runtime folder ($XDG_RUNTIME_DIR) that
// is a folder on a file system of the kernel's own: 0; or NoLocalStagingError where there is none.
int ChooseStagingFolder(std::string* folder);

// Makes a staging file in the folder, open for reading and writing and to its owner alone, under
// no name, so that nothing else reaches it and it is gone however the program ends; where the
// folder's file system makes no nameless file, under a new name that is removed at once: 0, or the
// system's error.
int MakeStagingFile(const std::string& folder, FdHandle* file);
