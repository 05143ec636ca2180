#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// What tells one state of a file from another without reading it: the file itself (device and
// inode, which a replacing save changes), its size and its modification time to the
// nanosecond. A change of owner or permissions is no change.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names (links followed); none when there is no such file.
std::optional<FileIdentity> ReadFileIdentity(const std::string& path);
// The identity of an open file.
std::optional<FileIdentity> ReadFileIdentity(int fd);
