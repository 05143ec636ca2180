#include "engine/files/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

#include "engine/files/leftover_sweep.h"

namespace {

constexpr size_t MaxKeptNameBytes = 160;
constexpr size_t RandomDigits = 8;
constexpr size_t TagDigits = 8;
constexpr size_t NameDigits = RandomDigits + TagDigits;
constexpr std::string_view TemporarySuffix = ".tmp";
// A name already taken is tried again with other random digits this many times.
constexpr int MaxNameAttempts = 8;

std::string RandomHex() {
    static constexpr char Digits[] = "0123456789abcdef";
    std::random_device device;
    const uint32_t value = device();
    std::string text(RandomDigits, '0');
    for (size_t i = 0; i < RandomDigits; ++i) text[i] = Digits[(value >> (4 * i)) & 15];
    return text;
}

bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file made without a name first (O_TMPFILE) is locked before it gets one, so that no sweep
// ever sees it unlocked: 0; EEXIST when the name is taken; NoNamelessFiles where the file
// system makes no nameless files or /proc is missing; else the system's error.
constexpr int NoNamelessFiles = -1;

int MakeLockedNamelessFirst(int folderFd, const char* name, FdHandle* file) {
    FdHandle fd(::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (!fd) return NoNamelessFiles;
    if (const int locked = HoldAgainstSweeps(fd.get()); locked != 0) return locked;
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno == EEXIST ? EEXIST : NoNamelessFiles;
    *file = std::move(fd);
    return 0;
}

// Elsewhere the file is locked at once after its making; a sweep leaves a file that new alone
// (leftover_sweep.h). Only one that took the file for old (a clock set forward) can have had it
// before the lock: the file is then that sweep's, and another name is tried (EEXIST).
int MakeNamedThenLocked(int folderFd, const char* name, FdHandle* file) {
    FdHandle fd(::openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) return errno;
    const int locked = HoldAgainstSweeps(fd.get());
    const bool named = NamesFile(folderFd, name, fd.get());
    if (locked == 0 && named) {
        *file = std::move(fd);
        return 0;
    }
    if (named) ::unlinkat(folderFd, name, 0);
    return locked == 0 || locked == EWOULDBLOCK ? EEXIST : locked;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, std::string_view folderTag) {
    const std::string folder = FolderOf(target);
    std::string name = target.substr(folder.size());
    if (name.size() > MaxKeptNameBytes) name.resize(MaxKeptNameBytes);
    return folder + "." + name + "." + RandomHex() + std::string(folderTag) +
           std::string(TemporarySuffix);
}

bool IsTemporaryName(std::string_view name) {
    // "." + at least one character + "." + the digits + the suffix.
    constexpr size_t Tail = 1 + NameDigits + TemporarySuffix.size();
    if (name.size() < 2 + Tail || name.front() != '.') return false;
    if (name.substr(name.size() - TemporarySuffix.size()) != TemporarySuffix) return false;
    const std::string_view tail = name.substr(name.size() - Tail);
    if (tail.front() != '.') return false;
    for (size_t i = 1; i <= NameDigits; ++i)
        if (!IsLowerHex(tail[i])) return false;
    return true;
}

std::string_view TemporaryNameTag(std::string_view name) {
    if (!IsTemporaryName(name)) return {};
    return name.substr(name.size() - TemporarySuffix.size() - TagDigits, TagDigits);
}

int CreateTemporaryFile(const std::string& target, TemporaryFile* file) {
    const std::string folderPath = FolderOf(target);
    // O_PATH: a folder the user may write to but not list still takes the file.
    const FdHandle folder(
        ::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return errno;
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) return errno;
    SweepStaleTemporaryFiles(folder.get());
    const std::string tag = FolderTag(info);
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        std::string path = TemporaryNameFor(target, tag);
        const std::string name = path.substr(folderPath.size());
        FdHandle fd;
        int made = MakeLockedNamelessFirst(folder.get(), name.c_str(), &fd);
        if (made == NoNamelessFiles) made = MakeNamedThenLocked(folder.get(), name.c_str(), &fd);
        if (made == EEXIST) continue;
        if (made != 0) return made;
        file->path = std::move(path);
        file->fd = std::move(fd);
        return 0;
    }
    return EEXIST;
}
