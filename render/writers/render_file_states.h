#pragma once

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
};
