#include "engine/files/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <utility>

namespace {

constexpr size_t MaxKeptNameBytes = 160;
constexpr size_t RandomDigits = 16;
constexpr std::string_view TemporarySuffix = ".tmp";

// Another copy holds the folder's lock exclusively only while it removes what killed copies
// left, which takes moments; a lock held longer belongs to some other program, and the write
// then goes on without the claim rather than wait for it.
constexpr auto ShareWait = std::chrono::seconds(2);
constexpr auto ShareRetry = std::chrono::milliseconds(10);

std::string RandomHex() {
    static constexpr char Digits[] = "0123456789abcdef";
    std::random_device device;
    const uint64_t value = (uint64_t{device()} << 32) ^ device();
    std::string text(RandomDigits, '0');
    for (size_t i = 0; i < RandomDigits; ++i) text[i] = Digits[(value >> (4 * i)) & 15];
    return text;
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// File systems of this machine's own disks and memory. On a network or user-space file
// system a copy of the program on another machine may be writing without this machine
// seeing its lock, so nothing there is removed.
bool IsLocalFileSystem(int fd) {
    constexpr int64_t ZfsMagic = 0x2fc12fc1;
    constexpr int64_t BcachefsMagic = 0xca451a4e;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<int64_t>(info.f_type)) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case NILFS_SUPER_MAGIC:
        case REISERFS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
        case ZfsMagic:
        case BcachefsMagic:
            return true;
        default:
            return false;
    }
}

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// Removes the temporary files in the folder that are regular files of this user. The caller
// holds the folder's lock exclusively.
void RemoveStaleTemporaries(int folderFd) {
    const int scanFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0) return;
    std::unique_ptr<DIR, FolderCloser> folder(::fdopendir(scanFd));
    if (!folder) {
        ::close(scanFd);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(folder.get())) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != user) continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
}

bool ShareLock(int fd) {
    const auto until = std::chrono::steady_clock::now() + ShareWait;
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(ShareRetry);
    }
}

// The folders this process has unfinished temporary files in: one open handle each, which
// holds the lock, and how many claims share it.
struct ClaimedFolder {
    int fd = -1;
    int claims = 0;
};

struct ClaimRegistry {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, ClaimedFolder> folders;
};

ClaimRegistry& Registry() {
    static ClaimRegistry registry;
    return registry;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > MaxKeptNameBytes) name.resize(MaxKeptNameBytes);
    return folder + "." + name + "." + RandomHex() + std::string(TemporarySuffix);
}

bool IsTemporaryName(std::string_view name) {
    // "." + at least one character + "." + the digits + the suffix.
    constexpr size_t Tail = 1 + RandomDigits + TemporarySuffix.size();
    if (name.size() < 2 + Tail || name.front() != '.') return false;
    if (name.substr(name.size() - TemporarySuffix.size()) != TemporarySuffix) return false;
    const std::string_view tail = name.substr(name.size() - Tail);
    if (tail.front() != '.') return false;
    for (size_t i = 1; i <= RandomDigits; ++i)
        if (!IsLowerHex(tail[i])) return false;
    return true;
}

TemporaryFolderClaim::~TemporaryFolderClaim() {
    Release();
}

void TemporaryFolderClaim::Claim(const std::string& folder) {
    Release();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    ClaimRegistry& registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    ClaimedFolder* entry = nullptr;
    try {
        entry = &registry.folders[{info.st_dev, info.st_ino}];
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return;
    }
    ClaimedFolder& claimed = *entry;
    m_claimed = true;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    if (claimed.claims++ > 0) {
        ::close(fd);
        return;
    }
    claimed.fd = fd;
    // Taken before this process makes any file there, so that another copy never removes a
    // file between its making and its claim.
    if (IsLocalFileSystem(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveStaleTemporaries(fd);
    ShareLock(fd);
}

void TemporaryFolderClaim::Release() {
    if (!m_claimed) return;
    m_claimed = false;
    ClaimRegistry& registry = Registry();
    const std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.folders.find({m_device, m_inode});
    if (found == registry.folders.end() || --found->second.claims > 0) return;
    ::close(found->second.fd);
    registry.folders.erase(found);
}
