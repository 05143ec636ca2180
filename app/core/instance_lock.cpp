#include "app/core/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "engine/core/open_by_name.h"

namespace {

constexpr int MaxPidChars = 32;

// Another user's file, a link or a second name of some other file would let a start write
// into a file that is not the lock. (Every open is non-blocking: a FIFO in the lock's place
// would otherwise hold the start up.)
int WhyNotALockFile(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (info.st_uid != getuid() || info.st_nlink != 1) return EACCES;
    return 0;
}

// A folder that became read-only still shows whether a copy holds the lock in it: the file is
// then opened for reading, and `readOnly` says so.
int OpenLockFile(int folderFd, const char* name, bool* readOnly) {
    *readOnly = false;
    const int fd = OpenLockFileAt(folderFd, name);
    if (fd >= 0 || errno != EROFS) return fd;
    *readOnly = true;
    const int reading =
        OpenToReadAt(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (reading < 0) errno = EROFS;
    return reading;
}

int WritePid(int fd) {
    const std::string text = std::to_string(getpid()) + '\n';
    if (ftruncate(fd, 0) != 0) return errno;
    const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
    if (written < 0) return errno;
    return written == ssize_t(text.size()) ? 0 : ENOSPC;
}

}  // namespace

InstanceLock::Outcome InstanceLock::tryTake(int folderFd, const char* name, int* error) {
    release();
    bool readOnly = false;
    FdHandle fd(OpenLockFile(folderFd, name, &readOnly));
    if (!fd) {
        *error = errno;
        return Outcome::Refused;
    }
    if ((*error = WhyNotALockFile(fd.get())) != 0) return Outcome::Refused;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        return errno == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Refused;
    }
    if (readOnly) {
        *error = EROFS;
        return Outcome::Refused;
    }
    if ((*error = WritePid(fd.get())) != 0) return Outcome::Refused;
    m_fd = std::move(fd);
    return Outcome::Taken;
}

bool InstanceLock::isHeldIn(int folderFd, const char* name) {
    FdHandle fd(OpenToReadAt(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd && WhyNotALockFile(fd.get()) == 0 && flock(fd.get(), LOCK_SH | LOCK_NB) != 0 &&
           errno == EWOULDBLOCK;
}

qint64 InstanceLock::holderPidIn(int folderFd, const char* name) {
    FdHandle fd(OpenToReadAt(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd || WhyNotALockFile(fd.get()) != 0) return 0;
    char text[MaxPidChars] = {};
    const ssize_t size = pread(fd.get(), text, sizeof text, 0);
    qint64 pid = 0;
    if (size <= 0 || std::from_chars(text, text + size, pid).ec != std::errc()) return 0;
    return pid > 0 ? pid : 0;
}
