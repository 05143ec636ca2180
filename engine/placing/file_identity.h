#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/placing/file_work_progress.h"
#include "engine/text/md5.h"

// What tells one state of a file from another without reading it: the file itself (device and
// inode, which a replacing save changes), its size, and its modification and change times to
// the nanosecond. The change time is the system's own, which no program can set back: a file
// edited in place whose modification time was put back (touch -r, cp -p, sync tools) is still
// another state. A change of owner or permissions, and the file's renaming, change it too.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of a file as the system describes it.
FileIdentity IdentityOf(const struct stat& info);
// The identity of the file a path names (links followed); none when there is no such file.
std::optional<FileIdentity> ReadFileIdentity(const std::string& path);
// The identity of the regular file a path names (links followed); none for anything else. The
// second looks the name up in a folder (a descriptor of it), which is quicker for many names.
std::optional<FileIdentity> ReadRegularFileIdentity(const std::string& path);
std::optional<FileIdentity> ReadRegularFileIdentity(int folderFd, const char* name);
// The identity of an open file.
std::optional<FileIdentity> ReadFileIdentity(int fd);

// The digest of a file's bytes: the MD5 digest of the MD5 digests of its blocks of
// DigestBlockBytes, so that a writer that goes back to fill in a header has only that block read
// again (written_digest.h). Another program can change the bytes and keep the size, the file and
// the time (a copy that keeps times; a file system that stamps to 2 seconds): only the bytes
// tell those states apart.
using ContentDigest = std::array<uint8_t, 16>;
inline constexpr int64_t DigestBlockBytes = 1 << 20;

// Takes the digest of bytes given in order.
class ContentDigester {
public:
    void Add(std::string_view bytes);
    ContentDigest Finish();

private:
    Md5 m_blocks;
    Md5 m_block;
    int64_t m_inBlock = 0;
};

// The digest of a block's bytes as it goes into the whole's.
ContentDigest BlockDigestOf(std::string_view bytes);

ContentDigest DigestOf(std::string_view bytes);
// The digest of all bytes of the regular file a path names; none when it cannot be opened or
// read. Anything but a regular file is refused unopened.
std::optional<ContentDigest> ReadFileDigest(const std::string& path);
// The same, only while the path still leads to the file `expected` (as it was then); none
// otherwise.
std::optional<ContentDigest> ReadFileDigest(const std::string& path, const FileIdentity& expected);
// The digest of all bytes of an open file, read from its start without moving it; none when
// they cannot all be read, the system's error then in `error` where it is given. Where the file
// is known to hold `most` bytes, reading stops once past them: the digest of a longer file,
// whatever its length, is then not the one of those bytes. `progress` is told the bytes read
// (FileWork::ReadingBack) after each chunk; where it answers false, none and ECANCELED.
std::optional<ContentDigest> ReadFileDigest(int fd, int* error = nullptr,
                                            std::optional<int64_t> most = std::nullopt,
                                            const FileWorkProgress& progress = {});

// A state of a file as this process read or wrote it: its identity, and the digest of its
// bytes when they were at hand.
struct FileState {
    FileIdentity identity;
    std::optional<ContentDigest> digest;
};
