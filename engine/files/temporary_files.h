#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The program's temporary files: every output is first written as a new file beside its
// target, named "." + the target's name + "." + 16 random lowercase hexadecimal digits +
// ".tmp", which takes the target's place only when complete. A save or render that is killed
// leaves its file behind; the next one into that folder removes it.

// A new temporary name for the file at `target` (in the same folder). The target's name is
// shortened so that the whole name stays within the file system's limit.
std::string TemporaryNameFor(const std::string& target);
// Whether a file name (without folder) has the form of a temporary name.
bool IsTemporaryName(std::string_view name);

// Marks the folder as holding unfinished temporary files of this process for the life of the
// object. Every copy of the program holds the folder's lock shared while it has temporary files
// there. The first claim of a process on a folder takes that lock exclusively when it can: no
// other copy then has unfinished files there, so every temporary file in it that is a regular
// file owned by this user was left by a copy that was killed, and is removed. Only folders on
// local file systems are cleaned, where the lock is seen by every process that writes there.
class TemporaryFolderClaim {
public:
    TemporaryFolderClaim() = default;
    ~TemporaryFolderClaim();
    TemporaryFolderClaim(const TemporaryFolderClaim&) = delete;
    TemporaryFolderClaim& operator=(const TemporaryFolderClaim&) = delete;

    // Claims the folder (empty: the current directory), ending any earlier claim. A folder that
    // cannot be opened or locked is written without a claim.
    void Claim(const std::string& folder);
    void Release();

private:
    bool m_claimed = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
