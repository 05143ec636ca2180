#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <string>

#include "engine/placing/file_permissions.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/temporary_files.h"

namespace {

std::atomic<CompletionCall> g_copyCall{nullptr};

// The bytes of one open file copied into another, from their starts: 0, or the system's error.
int CopyBytes(int from, int to) {
    off64_t read = 0;
    off64_t written = 0;
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, &read, to, &written, size_t{1} << 30, 0);
        if (copied == 0) return 0;
        if (copied > 0) continue;
        if (errno == EINTR) continue;
        // Between file systems, or where the system has no such call, through a buffer.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return errno;
        break;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, read);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(to, buffer + done, static_cast<size_t>(got - done), written);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return put < 0 ? errno : EIO;
            done += put;
            written += put;
        }
        read += got;
    }
}

}  // namespace

void SetCopyCallForTests(CompletionCall call) {
    g_copyCall = call;
}

Shortfall ReplacementFile::GiveDuePermissions(const std::optional<FileIdentity>& agreed) {
    struct stat made {};
    const bool seen = ::fstat(m_fd.get(), &made) == 0;
    const DuePermissions due =
        PermissionsDue(m_session->folder(), m_targetName.c_str(), agreed, m_session->newFileMode());
    PermissionsGiven given = GivePermissions(m_fd.get(), due);
    // Where the file system gives every file its own permissions a copy would get the same, and
    // only a file that lets in more than was due is told.
    const auto decided = [&] {
        return GaveBitsNotAsked(made, MadeFileMode) || m_session->modesDecided();
    };
    if (!given.bitsTaken && seen && !decided()) TakeCopyWith(due, &given);
    if (!given.bitsTaken && seen && decided())
        given.lacking = JudgeFixedPermissions(m_fd.get(), due, made, given.lacking);
    return given.lacking;
}

void ReplacementFile::TakeCopyWith(const DuePermissions& due, PermissionsGiven* given) {
    const int folder = m_session->folder();
    struct stat first {};
    const mode_t bits = CopyModeFor(folder, due);
    if (::fstat(m_fd.get(), &first) != 0 || (bits & ~first.st_mode) == 0) return;
    const std::string name = TemporaryName(m_temporaryName, m_session->digits());
    FdHandle copy(MakeFileWithMode(folder, name.c_str(), bits, due.group));
    if (!copy) return;
    struct stat made {};
    PermissionsGiven copyGiven;
    struct stat info {};
    bool taken = false;
    if (::fstat(copy.get(), &made) == 0 && GaveBitsNotAsked(made, bits)) {
        // Not the bits it was made with: the file system decides them, for every file here.
        m_session->NoteModesDecided();
    } else {
        if (const CompletionCall call = g_copyCall) call(PathInFolder(name));
        // Before its bytes, so that its ACL narrows it while there is nothing in it to read.
        copyGiven = GivePermissions(copy.get(), due);
        const auto held = [&](mode_t mode) {
            return std::popcount(static_cast<unsigned>(mode & due.mode & 0777));
        };
        // Judged while it is empty: a share that makes every new file its own way gives the copy
        // no more than the file made, and its bytes would be written a second time for nothing.
        taken = ::fstat(copy.get(), &info) == 0 &&
                (copyGiven.bitsTaken || held(info.st_mode) > held(first.st_mode)) &&
                CopyBytes(m_fd.get(), copy.get()) == 0 && ::fsync(copy.get()) == 0 &&
                ::fstat(copy.get(), &info) == 0;
    }
    if (!taken) {
        if (NamesFile(folder, name.c_str(), copy.get())) ::unlinkat(folder, name.c_str(), 0);
        return;
    }
    // The copy is the file made from here on; what stays of the first is the session's to sweep.
    if (!RemoveMadeFile()) m_session->LeaveBehind();
    m_fd = std::move(copy);
    m_made = IdentityOf(info);
    m_madeOwner = info.st_uid;
    m_temporaryName = name;
    m_temporaryPath = PathInFolder(name);
    *given = std::move(copyGiven);
}
