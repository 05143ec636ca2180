#include "engine/placing/leftover_sweep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/fd_handle.h"
#include "engine/core/open_by_name.h"
#include "engine/placing/folder_walk.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/private_render_folder.h"
#include "engine/placing/temporary_files.h"

namespace {

// A copy at work changes its files far more often than this, and it is far longer than the
// moment between a lock file's making and its lock.
constexpr auto LeftoverAge = std::chrono::hours(1);
// Enough to tell the tag in a render folder's lock file from anything longer.
constexpr size_t LockFileReadBytes = 32;

bool IsUsers(const struct stat& info) {
    return info.st_uid == ::geteuid();
}

bool IsOld(const struct stat& info) {
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtime);
    return std::chrono::system_clock::now() - changed >= LeftoverAge;
}

// The entry when it is a regular file, opened without following a link and without waiting;
// the lstat first keeps a FIFO or a device from being opened at all.
FdHandle OpenRegularEntry(int folderFd, const char* name) {
    struct stat seen {};
    if (::fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return FdHandle();
    return FdHandle(
        OpenToReadAt(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// Whether the open file is a regular file of this user, unchanged for long enough when that is
// asked. Judged on the open file, so that what is removed is what was judged.
bool IsUsersRegularFile(int fd, bool mustBeOld) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IsUsers(info) &&
           (!mustBeOld || IsOld(info));
}

// Removes the file when it is still the one judged.
bool RemoveJudged(int folderFd, const char* name, int fd) {
    return NamesFile(folderFd, name, fd) && ::unlinkat(folderFd, name, 0) == 0;
}

// Whether the temporary file is gone: it was not there any more, or it was stale and removed.
bool RemoveWhenStaleTemporary(int folderFd, const std::string& name) {
    const FdHandle file = OpenRegularEntry(folderFd, name.c_str());
    struct stat there {};
    if (!file)
        return ::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 &&
               errno == ENOENT;
    return IsUsersRegularFile(file.get(), true) && RemoveJudged(folderFd, name.c_str(), file.get());
}

// One session's leftovers in the folder: its temporary files, then its lock file. The lock is
// taken first and kept until the end, which tells that no copy runs the session any more.
void SweepSession(int folderFd, std::string_view digits, const std::vector<std::string>& files) {
    const std::string lockName = SessionLockName(digits);
    const FdHandle lock = OpenRegularEntry(folderFd, lockName.c_str());
    if (!lock || !IsUsersRegularFile(lock.get(), false) || HoldAgainstSweeps(lock.get()) != 0 ||
        !NamesFile(folderFd, lockName.c_str(), lock.get()))
        return;
    bool allGone = true;
    for (const std::string& name : files)
        allGone = RemoveWhenStaleTemporary(folderFd, name) && allGone;
    if (allGone && IsUsersRegularFile(lock.get(), true))
        RemoveJudged(folderFd, lockName.c_str(), lock.get());
}

bool HoldsTag(int fd, std::string_view tag) {
    char text[LockFileReadBytes];
    const ssize_t got = ::pread(fd, text, sizeof text, 0);
    return got >= 0 && std::string_view(text, static_cast<size_t>(got)) == tag;
}

void RemoveWhenStaleRenderFolder(int parentFd, const char* name, std::string_view tag) {
    if (!IsRenderFolderName(name)) return;
    const FdHandle folder(
        OpenToReadAt(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0 || (info.st_mode & 07777) != 0700 ||
        !IsUsers(info) || !IsOld(info))
        return;
    // The folder's time changes with every file made in it; the lock file's, written once, tells
    // nothing.
    const FdHandle lock = OpenRegularEntry(folder.get(), RenderFolderLockName);
    if (!lock || !HoldsTag(lock.get(), tag) || !IsUsersRegularFile(lock.get(), false) ||
        HoldAgainstSweeps(lock.get()) != 0)
        return;
    RemoveFolderContents(folder.get());
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

void SweepStaleTemporaryFiles(int folderFd) {
    struct stat info {};
    if (!SweepsRunIn(folderFd) || ::fstat(folderFd, &info) != 0) return;
    const std::string tag = FolderTag(info);
    // The sessions of this folder's tag that left something, by their digits, with their
    // temporary files; a lock file seen alone counts as a session without files.
    std::unordered_map<std::string, std::vector<std::string>> sessions;
    WalkFolder(folderFd, [&](const char* name) {
        std::string_view digits = TemporaryNameSession(name);
        const bool temporary = !digits.empty();
        if (!temporary) digits = SessionLockNameSession(name);
        if (digits.empty() || SessionTag(digits) != tag) return;
        std::vector<std::string>& files = sessions[std::string(digits)];
        if (temporary) files.emplace_back(name);
    });
    for (const auto& [digits, files] : sessions) SweepSession(folderFd, digits, files);
}

void SweepStaleRenderFolders(const std::string& parent) {
    const FdHandle folder(OpenToRead(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder || !SweepsRunIn(folder.get()) || ::fstat(folder.get(), &info) != 0) return;
    const std::string tag = FolderTag(info);
    WalkFolder(folder.get(),
               [&](const char* name) { RemoveWhenStaleRenderFolder(folder.get(), name, tag); });
}
