/*
 * Sets up hard cases for file readers: a temporary folder with a FIFO and two broken links, and a
 * table of unreadable paths with the result and errno a reader should report. It also hands files
 * and links to another user and makes opens as that user in a forked child. A watchdog thread ends
 * the whole test program when work overruns its limit, because a hung call cannot be cancelled.
 */
#include "tests/support/hostile_files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/engine_result.h"
#include "engine/core/regular_file.h"

SpecialFilesFolder::SpecialFilesFolder() {
    char pattern[] = "/tmp/tavrolin_special_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return;
    }
    m_folder = made;
    if (::mkfifo(fifo().c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
    std::error_code error;
    std::filesystem::create_symlink(m_folder / "nothing-here", danglingLink(), error);
    // loop1 points at loop2 and loop2 at loop1, so resolving either one meets ELOOP.
    std::filesystem::create_symlink(m_folder / "loop2", loopingLink(), error);
    std::filesystem::create_symlink(m_folder / "loop1", m_folder / "loop2", error);
}

SpecialFilesFolder::~SpecialFilesFolder() {
    std::error_code error;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, error);
}

void ExpectFinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                          const char* what) {
    // The work runs on this thread (memory behaves as in the program); a watchdog ends the
    // test program when it takes too long.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The predicate form of wait_for still sees done when the notify came before the wait. On
    // timeout, _Exit ends the process without running destructors.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, limit, [&] { return done; })) return;
        std::fprintf(stderr, "FAILED: %s did not finish within %lld ms\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    });
    work();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}

uid_t OtherUserId() {
    constexpr uid_t Nobody = 65534;
    // Returns 65534 unless this process already runs as that id, and then 65533, so the result
    // always differs from the caller's effective id.
    return ::geteuid() == Nobody ? Nobody - 1 : Nobody;
}

bool MakeOtherUsersLink(const std::string& target, const std::string& path, uid_t owner) {
    if (::symlink(target.c_str(), path.c_str()) != 0) return false;
    // lchown changes the link itself, not its target, and a group of -1 leaves the group as it is.
    // On refusal the link is removed again.
    if (::lchown(path.c_str(), owner, static_cast<gid_t>(-1)) == 0) return true;
    ::unlink(path.c_str());
    return false;
}

bool MakeOtherUsersFile(const std::string& path, mode_t mode, uid_t owner) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The owner is changed through the open descriptor before the mode is set, and the user id is
    // also used as the group id.
    const bool given = ::fchown(fd, owner, owner) == 0 && ::fchmod(fd, mode) == 0;
    ::close(fd);
    if (!given) ::unlink(path.c_str());
    return given;
}

int OpenAsOtherUser(const std::string& path, int flags, uid_t user) {
    if (::geteuid() != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Only calls that are safe after fork in a process with threads.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(255);
        // O_NONBLOCK keeps a FIFO open from blocking. The exit status carries the outcome: 0 when
        // the file opened, errno masked to 7 bits plus 1 when it did not, and 255 when the ids
        // could not be taken. For example, EACCES (13) exits 14 and the parent returns 13.
        const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : (errno & 0x7f) + 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status) == 0 ? 0 : WEXITSTATUS(status) - 1;
}

std::vector<UnreadableFile> UnreadableFiles(const SpecialFilesFolder& folder) {
    const std::string plain = folder.path("plain.txt");
    std::ofstream(plain) << "plain";
    std::vector<UnreadableFile> files = {
        {"missing", folder.path("gone.txt"), FileOpenFailed, ENOENT},
        {"a folder", folder.folder().string(), FileOpenFailed, EISDIR},
        {"through a file", plain + "/inside.txt", FileOpenFailed, ENOTDIR},
        {"dangling link", folder.danglingLink(), FileOpenFailed, ENOENT},
        {"looping link", folder.loopingLink(), FileOpenFailed, ELOOP},
        {"FIFO", folder.fifo(), FileOpenFailed, NotRegularFileError},
        {"unreadable by the system", "/proc/self/mem", FileReadFailed, EIO},
    };
    // Root passes permission checks, so a mode-0 file counts as unreadable only for an
    // unprivileged process.
    if (::geteuid() != 0) {
        const std::string locked = folder.path("locked.txt");
        std::ofstream(locked) << "locked";
        ::chmod(locked.c_str(), 0);
        files.push_back({"no permission", locked, FileOpenFailed, EACCES});
    }
    return files;
}
