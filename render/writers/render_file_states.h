#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "engine/placing/file_identity.h"
#include "engine/placing/planned_file.h"

// What a render to files knows of each of its files, as plain values.

// A file a render put in place, as the render left it, with the digest of the bytes it wrote
// there where it knows them (none where a library wrote them itself).
struct PlacedFile {
    std::string path;
    FileIdentity identity;
    std::optional<ContentDigest> digest;
    // The folder it took its name in, as the check walked it.
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
};
