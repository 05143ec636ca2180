#include "engine/files/replacement_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/core/engine_result.h"
#include "engine/core/regular_file.h"
#include "engine/files/file_failure.h"
#include "engine/files/swept_folders.h"
#include "engine/files/temporary_files.h"

namespace {

// A name already taken in the folder's session is tried again in a new session this many times.
constexpr int MaxNameAttempts = 8;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Gives the completed file the target's permissions and, where the process may, its owner.
void TakeOverAttributes(int fd, const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only a privileged process may give a file away; for anyone else this fails and the
        // file stays the writer's own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, now.st_uid, old.st_gid);
    }
    // After fchown, since a change of owner clears the set-id bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}

int Refuse(int* error, int value) {
    if (error) *error = value;
    return FileOpenFailed;
}

}  // namespace

// The stream over the new file: the file's own handle through the C library's buffering,
// with every failing write recorded as it happens, whoever writes (our writers or the image
// library), while the system's error is still known.
struct ReplacementStream {
    static ReplacementFile& Owner(void* cookie) { return *static_cast<ReplacementFile*>(cookie); }

    static ssize_t Read(void* cookie, char* buffer, size_t size) {
        for (;;) {
            const ssize_t got = ::read(Owner(cookie).m_fd.get(), buffer, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    }
    static ssize_t Write(void* cookie, const char* bytes, size_t size) {
        ReplacementFile& owner = Owner(cookie);
        size_t done = 0;
        while (done < size) {
            const ssize_t written = ::write(owner.m_fd.get(), bytes + done, size - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                owner.NoteFailure(written < 0 ? errno : EIO);
                break;
            }
            done += static_cast<size_t>(written);
        }
        // Fewer bytes than asked marks the stream as failed.
        return static_cast<ssize_t>(done);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        const off_t at = ::lseek(Owner(cookie).m_fd.get(), static_cast<off_t>(*offset), whence);
        if (at < 0) return -1;
        *offset = at;
        return 0;
    }
    // The handle is the file object's to close.
    static int Close(void* /*cookie*/) { return 0; }
};

int CheckOutputTarget(const std::string& path, std::string* target, int* error) {
    if (error) *error = 0;
    if (path.empty()) return Refuse(error, ENOENT);
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        // Nothing there yet: the file is made; any other failure (a file named as a folder
        // on the way, no access) refuses the path.
        if (errno != ENOENT) return Refuse(error, errno);
        if (target) *target = path;
        return Ok;
    }
    std::string resolved = path;
    struct stat info = link;
    if (S_ISLNK(link.st_mode)) {
        // A dangling or looping link fails here: the write would land somewhere unexpected.
        if (::stat(path.c_str(), &info) != 0) return Refuse(error, errno);
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
        if (!real) return Refuse(error, errno);
        resolved = real.get();
    }
    if (S_ISDIR(info.st_mode)) return Refuse(error, EISDIR);
    if (!S_ISREG(info.st_mode)) return Refuse(error, NotRegularFileError);
    // A file the user may not write is refused, as opening it for writing would be.
    if (::access(resolved.c_str(), W_OK) != 0) return Refuse(error, errno);
    if (target) *target = resolved;
    return Ok;
}

bool HoldsAgreedTarget(const std::string& path, const AgreedTarget& agreed) {
    if (!agreed) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
    }
    // The same device and inode is the same file, of the same type.
    return ReadFileIdentity(path) == agreed;
}

ReplacementFile::~ReplacementFile() {
    if (IsPending()) Discard();
}

int ReplacementFile::Create(const std::string& path) {
    if (IsPending()) Discard();
    m_failed = false;
    m_completed = false;
    m_identity.reset();
    std::string target;
    int refusal = 0;
    if (const int checked = CheckOutputTarget(path, &target, &refusal); checked != Ok) {
        RecordFileFailure(path, refusal);
        return checked;
    }
    const std::string folder = FolderOf(target);
    const std::string_view name = std::string_view(target).substr(folder.size());
    int error = EEXIST;
    for (int attempt = 0; attempt < MaxNameAttempts && error == EEXIST; ++attempt) {
        std::shared_ptr<TemporarySession> session;
        error = AcquireTemporarySession(folder, attempt > 0, &session);
        std::string made;
        if (error == 0) error = session->Create(name, &made, &m_fd);
        if (error == 0) {
            m_session = std::move(session);
            m_requestedPath = path;
            m_targetPath = target;
            m_temporaryPath = folder + made;
            return Ok;
        }
    }
    RecordFileFailure(target, error);
    return FileOpenFailed;
}

std::FILE* ReplacementFile::Stream() {
    if (!m_stream && m_fd) {
        const cookie_io_functions_t functions{ReplacementStream::Read, ReplacementStream::Write,
                                              ReplacementStream::Seek, ReplacementStream::Close};
        m_stream = ::fopencookie(this, "w+", functions);
    }
    return m_stream;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (m_stream) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) == bytes.size()) return true;
        NoteFailure(errno);
        return false;
    }
    if (!m_fd) return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            NoteFailure(written < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void ReplacementFile::NoteFailure(int error) {
    m_failed = true;
    RecordFileFailure(m_targetPath, error);
}

void ReplacementFile::CloseHandles(bool report) {
    if (m_stream) {
        // A file being dropped gets none of what is still buffered; a failing flush has
        // recorded its error through the stream already.
        if (!report) ::__fpurge(m_stream);
        if (std::fclose(m_stream) != 0) m_failed = true;
        m_stream = nullptr;
    }
    if (const int error = m_fd.Close(); error != 0 && report) NoteFailure(error);
}

bool ReplacementFile::Complete() {
    if (!IsPending()) return false;
    if (m_completed) return !m_failed;
    m_completed = true;
    if (m_stream && (std::fflush(m_stream) != 0 || std::ferror(m_stream))) m_failed = true;
    if (m_fd) {
        TakeOverAttributes(m_fd.get(), m_targetPath);
        if (::fsync(m_fd.get()) != 0) NoteFailure(errno);
        m_identity = ReadFileIdentity(m_fd.get());
    }
    CloseHandles(true);
    return !m_failed;
}

bool ReplacementFile::Commit() {
    if (!IsPending()) return false;
    if (!Complete()) {
        Discard();
        return false;
    }
    if (::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0) {
        NoteFailure(errno);
        Discard();
        return false;
    }
    m_temporaryPath.clear();
    m_session.reset();
    return true;
}

ReplacementFile::Placement ReplacementFile::CommitOver(const AgreedTarget& agreed) {
    if (!IsPending()) return Placement::Failed;
    if (!Complete()) {
        Discard();
        return Placement::Failed;
    }
    bool kept = !HoldsAgreedTarget(m_targetPath, agreed);
    if (!kept && !agreed) {
        // Where nothing was, the name is taken only while it is still free, at once.
        if (::renameat2(AT_FDCWD, m_temporaryPath.c_str(), AT_FDCWD, m_targetPath.c_str(),
                        RENAME_NOREPLACE) == 0) {
            m_temporaryPath.clear();
            m_session.reset();
            return Placement::Placed;
        }
        // A file system that cannot rename so (EINVAL) has had its look just above.
        kept = errno == EEXIST;
        if (!kept && errno != EINVAL && errno != ENOSYS) {
            NoteFailure(errno);
            Discard();
            return Placement::Failed;
        }
    }
    if (kept) {
        Discard();
        return Placement::Kept;
    }
    return Commit() ? Placement::Placed : Placement::Failed;
}

void ReplacementFile::Discard() {
    CloseHandles(false);
    if (!m_temporaryPath.empty()) {
        RenameFileFailure(m_temporaryPath, m_targetPath);
        // Left behind, it stays its session's for a sweep to take.
        if (::unlink(m_temporaryPath.c_str()) != 0 && errno != ENOENT && m_session)
            m_session->LeaveBehind();
    }
    m_temporaryPath.clear();
    m_identity.reset();
    m_session.reset();
}
