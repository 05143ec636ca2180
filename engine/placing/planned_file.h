#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "engine/placing/file_identity.h"

// What a save or render to a name will replace, found by one walk of its path (write_plan.h):
// the question that asks the user is worded from it, and the write is held to it when its file
// is put in place. Another look at the path (another user may swap a folder on the way for a
// link between two looks) could name one file and let the write replace another.

// A file a write will take the name of, as its walk (CheckOutputTarget) found it.
struct PlannedFile {
    // The name as given.
    std::string path;
    // The regular file there (its identity, links followed), or none where the name is free.
    std::optional<FileIdentity> found;
    // The write would refuse the name (a link another user owns on the way, a folder, a FIFO);
    // the refusal was recorded as the file failure.
    bool refused = false;
    // Where the walk led (OutputTarget::file): the folder the file is really in and its name,
    // every ".", "..", repeated slash and link on the way resolved. That file, not the name, is
    // what a write replaces, and every question and message names it.
    std::string file;
    // The folder that holds the name as given, reached the same way (OutputTarget::folder).
    std::string folder;
    bool throughLink = false;
    // The folder that holds it, as the walk found it; 0 where a folder on the way was missing.
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
};

// Whether two looks at a name found the same: the same file (or none) in the same folder,
// through a link or not, however the name was spelled.
inline bool IsSameLook(const PlannedFile& first, const PlannedFile& second) {
    return first.found == second.found && first.refused == second.refused &&
           first.throughLink == second.throughLink && first.folderDevice == second.folderDevice &&
           first.folderInode == second.folderInode;
}
