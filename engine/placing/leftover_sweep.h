#pragma once

#include <string>

// What killed copies of the program leave behind, and its removal: the temporary files of a
// session with the session's lock file (temporary_files.h), and render folders
// (private_render_folder.h). A running copy holds a lock (flock) on the lock file of each of its
// sessions and on that of its render folder until it is done with them, taken before the file
// has its name where the file system makes nameless files, else at once after; the lock goes
// with the copy, however it ends. A sweep removes a leftover only when all of these hold:
// - the folder lies where sweeps run (SweepsRunIn, leftover_marks.h);
// - its maker reached the folder as the sweep does: the folder's tag (FolderTag) in the
//   temporary file's name or the session's lock file name, or in the render folder's lock file;
// - it is this user's and has exactly the program's form: a regular file with a temporary name
//   or a session's lock file name; a render folder of mode 0700 holding its lock file;
// - nothing has changed it for an hour;
// - its lock file is there, this user's, and free: no running copy holds it. Without the lock
//   file (another program removed it) nothing tells that its session is over, and its files
//   stay. A session's lock file goes last, once none of its files is left.

// Removes the temporary files and session lock files that killed copies left in the folder (a
// descriptor of it, O_PATH will do).
void SweepStaleTemporaryFiles(int folderFd);
// Removes the render folders that killed copies left in `parent`, with everything in them.
void SweepStaleRenderFolders(const std::string& parent);
