#pragma once

#include <optional>
#include <string>

#include "engine/files/file_identity.h"

// What a render to files knows of each of its files, as plain values.

// A file a render will write, and what was under its name when the render was planned: the
// regular file there (its identity, links followed), or none. A file the render would refuse
// (CheckOutputTarget: a link another user owns on the way, a folder, a FIFO) is marked refused.
struct PlannedFile {
    std::string path;
    std::optional<FileIdentity> found;
    bool refused = false;
};

// A file a render put in place, as the render left it, with the digest of the bytes it wrote
// there where it knows them (none where a library wrote them itself).
struct PlacedFile {
    std::string path;
    FileIdentity identity;
    std::optional<ContentDigest> digest;
};
