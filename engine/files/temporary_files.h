#pragma once

#include <string>
#include <string_view>

#include "engine/core/fd_handle.h"

// The program's temporary files: every output is first written as a new file beside its
// target, named "." + the target's name + "." + 16 lowercase hexadecimal digits + ".tmp", which
// takes the target's place only when complete. The first eight digits are random; the last
// eight are the tag of the folder as the writer reached it (FolderTag, leftover_sweep.h). A save
// or render that is killed leaves its file behind; a later one into that folder removes it
// (leftover_sweep.h).

// A new temporary name for the file at `target` (in the same folder), whose folder has the
// given tag. The target's name is shortened so that the whole name stays within the file
// system's limit.
std::string TemporaryNameFor(const std::string& target, std::string_view folderTag);
// Whether a file name (without folder) has the form of a temporary name.
bool IsTemporaryName(std::string_view name);
// The folder tag that a temporary name carries; empty for any other name.
std::string_view TemporaryNameTag(std::string_view name);

// A new, empty temporary file, open for reading and writing and held against the sweeps for as
// long as `fd` (or a duplicate of it) stays open.
struct TemporaryFile {
    std::string path;
    FdHandle fd;
};

// Removes what killed copies left in the target's folder, then makes the temporary file for
// `target`: 0, or the system's error when the folder takes no new file or the file cannot be
// locked there (nothing is then left behind).
int CreateTemporaryFile(const std::string& target, TemporaryFile* file);
