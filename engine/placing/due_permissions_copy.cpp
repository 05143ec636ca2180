#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <string>

#include "engine/placing/file_permissions.h"
#include "engine/placing/fresh_look.h"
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
    const bool seen = LookAtOpenFile(m_fd.get(), &made) == 0;
    const DuePermissions due =
        PermissionsDue(m_session->folder(), m_targetName.c_str(), agreed, m_session->newFileMode());
    PermissionsGiven given = GivePermissions(m_fd.get(), due);
    // Where the file system gives every file its own permissions a copy would get the same, and
    // only a file that lets in more than was due is told.
    const auto decided = [&] {
        return GaveBitsNotAsked(made, MadeFileMode) || m_session->modesDecided();
    };
    if (!given.bitsTaken && seen && !decided()) TakeCopyWith(due, true, &given);
    if (!given.bitsTaken && seen && decided())
        given.lacking = JudgeFixedPermissions(m_fd.get(), due, made, given.lacking);
    return given.lacking;
}

Shortfall ReplacementFile::GiveDuePermissionsByCopy(const std::optional<FileIdentity>& agreed) {
    struct stat made {};
    const DuePermissions due =
        PermissionsDue(m_session->folder(), m_targetName.c_str(), agreed, m_session->newFileMode());
    if (LookAtOpenFile(m_fd.get(), &made) != 0) {
        PermissionsGiven unseen = JudgeMadeWithBits(m_fd.get(), due, MadeFileMode);
        return unseen.lacking;
    }
    // Where the file system gives every file its own permissions a copy would get the same.
    if (GaveBitsNotAsked(made, MadeFileMode) || m_session->modesDecided()) {
        const PermissionsGiven given = JudgeMadeWithBits(m_fd.get(), due, made.st_mode);
        return JudgeFixedPermissions(m_fd.get(), due, made, given.lacking);
    }
    const mode_t bits = CopyModeFor(m_session->folder(), due);
    const bool inGroup = !due.group || made.st_gid == *due.group;
    PermissionsGiven given;
    mode_t held = MadeFileMode;
    if (((bits ^ made.st_mode) & 0777) == 0 && inGroup) {
        given = JudgeMadeWithBits(m_fd.get(), due, held);
    } else if (TakeCopyWith(due, false, &given)) {
        held = bits;
    } else {
        // No copy could be had: the file stays its owner's alone, which is less than was due;
        // where the system said why, that is told, not that the file system refused the bits.
        const int copyError = given.lacking.copyError;
        given = JudgeMadeWithBits(m_fd.get(), due, held);
        given.lacking.Add(copyError != 0 ? ShortfallReason::CopyFailed
                                         : ShortfallReason::BitsRefused);
        given.lacking.copyError = copyError;
    }
    struct stat now {};
    if (!given.bitsTaken && LookAtOpenFile(m_fd.get(), &now) == 0 &&
        (GaveBitsNotAsked(now, held) || m_session->modesDecided()))
        given.lacking = JudgeFixedPermissions(m_fd.get(), due, now, given.lacking);
    return given.lacking;
}

bool ReplacementFile::TakeCopyWith(const DuePermissions& due, bool giveByCalls,
                                   PermissionsGiven* given) {
    const int folder = m_session->folder();
    struct stat first {};
    const mode_t bits = CopyModeFor(folder, due);
    if (LookAtOpenFile(m_fd.get(), &first) != 0 || (giveByCalls && (bits & ~first.st_mode) == 0))
        return false;
    const std::string name = TemporaryName(m_temporaryName, m_session->digits());
    FdHandle copy(MakeFileWithMode(folder, name.c_str(), bits, due.group));
    if (!copy) {
        given->lacking.copyError = errno;
        return false;
    }
    struct stat made {};
    PermissionsGiven copyGiven;
    struct stat info {};
    bool taken = false;
    int error = 0;
    const bool seen = LookAtOpenFile(copy.get(), &made) == 0;
    if (seen && GaveBitsNotAsked(made, bits)) {
        // Not the bits it was made with: the file system decides them, for every file here.
        m_session->NoteModesDecided();
    } else if (seen) {
        if (const CompletionCall call = g_copyCall) call(PathInFolder(name));
        // Before its bytes, so that its ACL narrows it while there is nothing in it to read.
        // Where no call may go by its name, it has from its start all it can be given.
        if (giveByCalls) copyGiven = GivePermissions(copy.get(), due);
        const auto held = [&](mode_t mode) {
            return std::popcount(static_cast<unsigned>(mode & due.mode & 0777));
        };
        // Judged while it is empty: a share that makes every new file its own way gives the copy
        // no more than the file made, and its bytes would be written a second time for nothing.
        // Made without calls, it is judged as it was made, before anyone else could reach it:
        // taken unless it has no more than the file made (neither the bits asked, nor more of the
        // due ones, nor another group).
        const bool worth =
            giveByCalls ? LookAtOpenFile(copy.get(), &info) == 0 &&
                              (copyGiven.bitsTaken || held(info.st_mode) > held(first.st_mode))
                        : held(made.st_mode) > held(first.st_mode) ||
                              (made.st_mode & 0777) == bits || made.st_gid != first.st_gid;
        if (worth) {
            error = CopyBytes(m_fd.get(), copy.get());
            if (error == 0 && ::fsync(copy.get()) != 0) error = errno;
        }
        taken = worth && error == 0;
    }
    if (!taken) {
        // Removed only while its name still shows the copy as it was made.
        struct stat there {};
        if (seen && LookAtEntry(folder, name.c_str(), false, &there) == 0 &&
            there.st_dev == made.st_dev && there.st_ino == made.st_ino)
            ::unlinkat(folder, name.c_str(), 0);
        given->lacking.copyError = error;
        return false;
    }
    // The copy is the file made from here on; what stays of the first is the session's to sweep.
    const int64_t size = m_made.size;
    if (!RemoveMadeFile()) m_session->LeaveBehind();
    m_fd = std::move(copy);
    // As it was made, with the bytes copied: a look at it through a file system that a program
    // serves shows whatever its name holds by then.
    m_made = IdentityOf(made);
    m_made.size = size;
    m_madeOwner = made.st_uid;
    m_temporaryName = name;
    m_temporaryPath = PathInFolder(name);
    *given = giveByCalls ? std::move(copyGiven) : JudgeMadeWithBits(m_fd.get(), due, bits);
    return true;
}
