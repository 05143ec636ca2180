/*
 * Tells states of a file apart by identity and by content digest. Identities come from stat
 * results: device, inode, size, and modification and change times in seconds and nanoseconds.
 * ContentDigester hashes bytes into a block hasher; each full block's digest goes into an outer
 * hasher, and Finish folds in any partial last block before finishing the outer one. The
 * ReadFileDigest overloads feed it from a stdio stream, from a descriptor read by offset, or from
 * a path whose opened file must first match an expected identity.
 */
#include "engine/placing/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/regular_file.h"

namespace {

// Read at a time while a file's digest is taken.
constexpr size_t DigestChunkBytes = 16 * 1024;

}  // namespace

FileIdentity IdentityOf(const struct stat& info) {
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = static_cast<int64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    identity.changedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
    return identity;
}

std::optional<FileIdentity> ReadFileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityOf(info);
}

std::optional<FileIdentity> ReadRegularFileIdentity(const std::string& path) {
    // AT_FDCWD resolves a relative path against the current folder, as stat would.
    return ReadRegularFileIdentity(AT_FDCWD, path.c_str());
}

std::optional<FileIdentity> ReadRegularFileIdentity(int folderFd, const char* name) {
    struct stat info {};
    // Flags of 0 follow links, so a link to a regular file passes; folders, devices and pipes give
    // none.
    if (::fstatat(folderFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
}

std::optional<FileIdentity> ReadFileIdentity(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return IdentityOf(info);
}

void ContentDigester::Add(std::string_view bytes) {
    while (!bytes.empty()) {
        // Takes what fits in the current block. With 1,048,000 of 1,048,576 bytes in it and 1,000
        // given, 576 finish the block and the other 424 start the next.
        const size_t take =
            static_cast<size_t>(std::min<int64_t>(DigestBlockBytes - m_inBlock, bytes.size()));
        m_block.Add(bytes.data(), take);
        m_inBlock += static_cast<int64_t>(take);
        bytes.remove_prefix(take);
        if (m_inBlock == DigestBlockBytes) {
            ContentDigest block{};
            m_block.Finish(block.data());
            m_blocks.Add(block.data(), block.size());
            // A fresh hasher for the next block, whose digest must not carry this block's bytes.
            m_block = Md5();
            m_inBlock = 0;
        }
    }
}

ContentDigest ContentDigester::Finish() {
    // Only a partial block is folded in here. Input of exactly one block therefore gives one block
    // digest, with no extra digest for an empty block.
    if (m_inBlock > 0) {
        ContentDigest block{};
        m_block.Finish(block.data());
        m_blocks.Add(block.data(), block.size());
    }
    ContentDigest digest{};
    m_blocks.Finish(digest.data());
    return digest;
}

// The same digest that ContentDigester folds in for one block.
ContentDigest BlockDigestOf(std::string_view bytes) {
    Md5 md5;
    md5.Add(bytes.data(), bytes.size());
    ContentDigest digest{};
    md5.Finish(digest.data());
    return digest;
}

ContentDigest DigestOf(std::string_view bytes) {
    ContentDigester digester;
    digester.Add(bytes);
    return digester.Finish();
}

namespace {

// The digest of all bytes of an open file, read from where it stands.
std::optional<ContentDigest> DigestOfStream(std::FILE* file) {
    ContentDigester digester;
    std::array<char, DigestChunkBytes> chunk;
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0)
        digester.Add(std::string_view(chunk.data(), got));
    // fread gives 0 both at end of file and on failure; only ferror tells the two apart.
    if (std::ferror(file)) return std::nullopt;
    return digester.Finish();
}

}  // namespace

std::optional<ContentDigest> ReadFileDigest(const std::string& path) {
    const FilePtr file = OpenRegularFileForReading(path.c_str());
    if (!file) return std::nullopt;
    return DigestOfStream(file.get());
}

std::optional<ContentDigest> ReadFileDigest(int fd, int* error, std::optional<int64_t> most,
                                            const FileWorkProgress& progress) {
    const auto failed = [error] {
        if (error != nullptr) *error = errno;
        return std::nullopt;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed();
    // Progress counts toward the smaller of the file's size and `most`.
    const int64_t total = most ? std::min<int64_t>(info.st_size, *most) : info.st_size;
    ContentDigester digester;
    // Large reads, each of which a driver in user space answers in few requests, and none larger
    // than the work's chunk, after which the progress is told.
    std::string chunk(static_cast<size_t>(std::clamp<int64_t>(
                          info.st_size, 1, std::min(DigestBlockBytes, WorkChunkBytes))),
                      '\0');
    // Reads go on while the offset has not passed `most`, so the last chunk may run past it. With
    // a 64-byte chunk and `most` of 100, reads at 0 and 64 reach 128, then stop.
    for (off_t at = 0; !most || at <= *most;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
        // Retried at the same offset; nothing was read.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failed();
        // End of file.
        if (got == 0) break;
        digester.Add(std::string_view(chunk.data(), static_cast<size_t>(got)));
        at += got;
        // Capped at the total, since the last read may pass `most`.
        if (progress && !progress(FileWork::ReadingBack, std::min<int64_t>(at, total), total)) {
            errno = ECANCELED;
            return failed();
        }
    }
    return digester.Finish();
}

std::optional<ContentDigest> ReadFileDigest(const std::string& path, const FileIdentity& expected) {
    const FilePtr file = OpenRegularFileForReading(path.c_str());
    struct stat info {};
    // The opened file is checked, not the path, so the bytes read belong to the expected file even
    // if the path was replaced in between.
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || IdentityOf(info) != expected)
        return std::nullopt;
    return DigestOfStream(file.get());
}
