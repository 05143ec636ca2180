/*
 * Sets up folders where file operations fail in set ways for tests: a small tmpfs of its own
 * (FaultFolder) that a FullDisk fills, a ReadOnlyFolder remounts or locks, or a NoNewFilesFolder
 * closes to new files. Each fault object records the errno a test should expect and undoes its
 * change when destroyed, so the FaultFolder must outlive it. Free helpers age a file, rewrite one
 * keeping its times, list temporary files and session locks, and alter a pending file's first
 * byte. StoppedWriter forks a writer and freezes it while its temporary file exists.
 */
#include "tests/support/fault_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/fd_handle.h"
#include "engine/placing/swept_folders.h"
#include "engine/placing/temporary_files.h"
#include "tests/support/file_size_cap.h"

namespace {

// The limit on waiting for a change time to move or for a writer to be caught mid-write.
constexpr auto CatchTime = std::chrono::seconds(60);

// Writes the file until the file system refuses another byte.
void FillUp(int fd) {
    const std::vector<char> block(64 << 10, 'x');
    // Blocks shrink by sixteen once one is refused (65,536, 4,096, 256, 16, then 1 byte), so the
    // last few free bytes are taken too and any later write meets ENOSPC.
    for (size_t size = block.size(); size > 0; size /= 16) {
        while (::write(fd, block.data(), size) > 0) {
        }
    }
}

}  // namespace

FaultFolder::FaultFolder(size_t bytes) {
    char pattern[] = "/tmp/tavrolin_fault_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    m_path = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // Mounting needs privilege; where it fails m_mounted stays false and the folder is a plain one
    // in /tmp.
    m_mounted =
        ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

FaultFolder::~FaultFolder() {
    // Detached so that a descriptor still open in it cannot keep it mounted; remove_all then
    // reaches the folder beneath.
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

FullDisk::FullDisk(const FaultFolder& folder) {
    // Without a tmpfs of its own, a file size cap of 0 takes the full disk's place, and the error
    // to expect is EFBIG, not ENOSPC.
    if (!folder.mounted()) {
        m_cap = std::make_unique<FileSizeCap>(0);
        m_error = EFBIG;
        return;
    }
    m_filler = folder.file("filler");
    const int fd = ::open(m_filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    FillUp(fd);
    ::close(fd);
    m_error = ENOSPC;
}

FullDisk::~FullDisk() {
    if (!m_filler.empty()) ::unlink(m_filler.c_str());
}

ReadOnlyFolder::ReadOnlyFolder(const FaultFolder& folder) : m_path(folder.path()) {
    if (folder.mounted()) {
        // The remount makes every write in the tmpfs fail with EROFS, root's included.
        m_remounted =
            ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        m_active = m_remounted;
        m_error = EROFS;
    } else if (::geteuid() != 0) {
        m_active = ::chmod(m_path.c_str(), 0500) == 0;
        m_error = EACCES;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (m_remounted) {
        ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT, nullptr);
    } else if (m_active) {
        ::chmod(m_path.c_str(), 0700);
    }
}

namespace {

// Whether a new file can be made in the folder now: 0, else the error making one meets.
int MakingError(const std::string& folder) {
    const std::string probe = folder + "/.no-new-files-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

bool SetImmutable(const std::string& folder, bool on) {
    const FdHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

}  // namespace

NoNewFilesFolder::NoNewFilesFolder(const FaultFolder& folder) : m_path(folder.path()) {
    // The probe shows whether 0500 truly stops a new file; for root it does not, MakingError gives
    // 0, and the immutable flag is tried instead.
    if (::chmod(m_path.c_str(), 0500) == 0) m_error = MakingError(m_path);
    if (m_error != 0) return;
    ::chmod(m_path.c_str(), 0700);
    m_immutable = SetImmutable(m_path, true);
    if (m_immutable) m_error = MakingError(m_path);
}

NoNewFilesFolder::~NoNewFilesFolder() {
    // The flag is cleared first, as an immutable folder refuses chmod as well.
    if (m_immutable) SetImmutable(m_path, false);
    ::chmod(m_path.c_str(), 0700);
}

bool SetAge(const std::string& path, std::chrono::seconds age) {
    timespec times[2] = {};
    // Access and modification times both become now minus age, e.g. an age of 3600 s puts them an
    // hour back.
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age.count();
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool EditKeepingTimes(const std::string& path, const std::string& bytes) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + CatchTime;
    struct stat after = before;
    // The write and the restoring of the old access and modification times repeat until stat shows
    // a new change time, so the caller gets an edit only the change time reveals; false if that
    // does not happen within CatchTime.
    while (after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
           after.st_ctim.tv_nsec == before.st_ctim.tv_nsec) {
        if (std::chrono::steady_clock::now() > until) return false;
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        if (!written || ::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 ||
            ::stat(path.c_str(), &after) != 0)
            return false;
    }
    return true;
}

namespace {

std::vector<std::string> NamesIn(const std::string& folder, bool (*wanted)(std::string_view)) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (wanted(name)) names.push_back(name);
    }
    return names;
}

}  // namespace

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
    return NamesIn(folder, IsTemporaryName);
}

bool ChangeFirstByteOfFileMadeFor(const std::string& target) {
    const std::filesystem::path path(target);
    const std::string folder = path.parent_path().string();
    // The session of the folder, which the pending file belongs to, tells its name.
    std::shared_ptr<TemporarySession> session;
    if (AcquireTemporarySession(folder, false, &session) != 0) return false;
    const std::string at = folder + "/" + session->NameFor(path.filename().string());
    // Read and written through descriptors of their own: fusefat puts a write that goes back to
    // where a read began on the same descriptor elsewhere.
    char byte = 0;
    {
        const FdHandle file(::open(at.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file || ::pread(file.get(), &byte, 1, 0) != 1) return false;
    }
    // Flipping every bit makes the new byte differ from the old one, whatever it was.
    byte = static_cast<char>(~byte);
    const FdHandle file(::open(at.c_str(), O_WRONLY | O_CLOEXEC));
    return file && ::pwrite(file.get(), &byte, 1, 0) == 1;
}

std::vector<std::string> SessionLocksIn(const std::string& folder) {
    return NamesIn(folder,
                   [](std::string_view name) { return !SessionLockNameSession(name).empty(); });
}

StoppedWriter::StoppedWriter(const std::string& folder, const std::function<void()>& work,
                             size_t others) {
    m_child = ::fork();
    // The child runs work forever and is ended only by Kill.
    if (m_child == 0) {
        for (;;) work();
    }
    if (m_child < 0) return;
    const auto until = std::chrono::steady_clock::now() + CatchTime;
    while (std::chrono::steady_clock::now() < until) {
        // `others` is the count of temporary files already there; the writer is stopped only once
        // one more appears.
        if (TemporaryFilesIn(folder).size() <= others) {
            std::this_thread::yield();
            continue;
        }
        ::kill(m_child, SIGSTOP);
        int status = 0;
        ::waitpid(m_child, &status, WUNTRACED);
        // Counted again once stopped, as the writer may have finished and removed its file between
        // the count and the stop; it is then let go and watched again.
        if (TemporaryFilesIn(folder).size() > others) {
            m_caught = true;
            return;
        }
        ::kill(m_child, SIGCONT);
    }
}

StoppedWriter::~StoppedWriter() {
    Kill();
}

void StoppedWriter::Kill() {
    // A failed fork or an earlier Kill leaves nothing to end; waitpid reaps the child so no zombie
    // remains.
    if (m_child <= 0) return;
    ::kill(m_child, SIGKILL);
    int status = 0;
    ::waitpid(m_child, &status, 0);
    m_child = -1;
}
