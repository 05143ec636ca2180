#pragma once

#include <memory>
#include <string>

class TemporarySession;

// The folders this process writes its temporary files and its sharing renders in. The
// leftovers of killed copies are swept from a folder (leftover_sweep.h) as this process begins
// to use it: once per save or render, however many files it writes there.

// The session of temporary files (temporary_files.h) for a new file in `folder` (empty: the
// current folder), shared by every file this process makes there while one of them is pending:
// 0, or the system's error; FolderSwappedError (file_failure.h) where `folder` names no folder
// now though a file of this process is pending in the one it named. `fresh` opens a new
// session even where one is open (a name of the open one was taken). `reached`, where given,
// tells whether the folder was opened: an error then was met making the session's lock file there.
int AcquireTemporarySession(const std::string& folder, bool fresh,
                            std::shared_ptr<TemporarySession>* session, bool* reached = nullptr);

// The folder this process renders its sharing files into (private_render_folder.h). The render
// folders that killed copies left in `parent` are removed first; then the folder is made there
// when this process has none in place, also after a try that failed. Empty when it cannot be
// made.
std::string OpenRenderFolder(const std::string& parent);
// Removes this process's render folder with everything in it.
void RemoveRenderFolder();
