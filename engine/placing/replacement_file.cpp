#include "engine/placing/replacement_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/core/engine_result.h"
#include "engine/core/open_by_name.h"
#include "engine/core/regular_file.h"
#include "engine/placing/file_failure.h"
#include "engine/placing/file_permissions.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/swept_folders.h"
#include "engine/placing/temporary_files.h"

namespace {

// A name already taken in the folder's session is tried again in a new session this many times.
constexpr int MaxNameAttempts = 8;

std::atomic<CompletionCall> g_completionCall{nullptr};
std::atomic<CompletionCall> g_copyCall{nullptr};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// CheckAgreedTarget for the entry `name` of a folder (AT_FDCWD: a path), links followed when
// asked.
AgreedTargetState CheckAgreedEntry(int folderFd, const char* name, bool followLinks,
                                   const AgreedTarget& agreed, int* error) {
    *error = 0;
    struct stat info {};
    if (::fstatat(folderFd, name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
        return agreed.file && IdentityOf(info) == *agreed.file ? AgreedTargetState::Agreed
                                                               : AgreedTargetState::Other;
    // Anything but "nothing there" leaves the name unknown: only a file that is surely there
    // and another is kept.
    if (errno != ENOENT) {
        *error = errno;
        return AgreedTargetState::Unknown;
    }
    if (!followLinks) return AgreedTargetState::Free;
    // A link that leads nowhere now is there all the same.
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0) return AgreedTargetState::Other;
    if (errno == ENOENT) return AgreedTargetState::Free;
    *error = errno;
    return AgreedTargetState::Unknown;
}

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

// A rename within one folder misses only its source: another program took the new file away
// after the look.
int RenameError(int error) {
    return error == ENOENT ? NewFileSwappedError : error;
}

}  // namespace

// The stream over the new file: the file's own handle through the C library's buffering,
// with every failing write recorded as it happens, whoever writes (our writers or the image
// library), while the system's error is still known.
struct ReplacementStream {
    static ReplacementFile& Owner(void* cookie) { return *static_cast<ReplacementFile*>(cookie); }

    static ssize_t Read(void* cookie, char* buffer, size_t size) {
        ReplacementFile& owner = Owner(cookie);
        for (;;) {
            const ssize_t got = ::read(owner.m_fd.get(), buffer, size);
            if (got > 0) owner.m_position += got;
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
        owner.Wrote(std::string_view(bytes, done));
        // Fewer bytes than asked marks the stream as failed.
        return static_cast<ssize_t>(done);
    }
    static int Seek(void* cookie, off64_t* offset, int whence) {
        const off_t at = ::lseek(Owner(cookie).m_fd.get(), static_cast<off_t>(*offset), whence);
        if (at < 0) return -1;
        Owner(cookie).m_position = at;
        *offset = at;
        return 0;
    }
    // The handle is the file object's to close.
    static int Close(void* /*cookie*/) { return 0; }
};

void SetCompletionCallForTests(CompletionCall call) {
    g_completionCall = call;
}

void SetCopyCallForTests(CompletionCall call) {
    g_copyCall = call;
}

AgreedTargetState CheckAgreedTarget(const std::string& path, const AgreedTarget& agreed,
                                    int* error) {
    OutputTarget walked;
    if (CheckOutputTarget(path, &walked) == Ok) {
        *error = 0;
        // A file of the same name in the folder now on the way is another folder's, not one
        // that appeared in the folder agreed to.
        if (walked.folderInode != 0 &&
            !agreed.IsAgreedPlace(walked.folderDevice, walked.folderInode, walked.file))
            return AgreedTargetState::Elsewhere;
        if (!walked.existing) return AgreedTargetState::Free;
        return agreed.file && *walked.existing == *agreed.file ? AgreedTargetState::Agreed
                                                               : AgreedTargetState::Other;
    }
    // What the walk refuses under the name (another user's link, no regular file) is there
    // all the same: judged by the entry itself.
    return CheckAgreedEntry(AT_FDCWD, path.c_str(), agreed.file.has_value(), agreed, error);
}

ReplacementFile::~ReplacementFile() {
    if (IsPending()) Discard();
}

int ReplacementFile::Create(const std::string& path) {
    if (IsPending()) Discard();
    m_failed = false;
    m_completed = false;
    m_identity.reset();
    m_digest = WrittenDigest();
    m_position = 0;
    m_placedDigest.reset();
    OutputTarget checked;
    if (CheckOutputTarget(path, &checked) != Ok) {
        RecordOutputRefusal(path, checked);
        return FileOpenFailed;
    }
    const std::string& target = checked.file;
    const std::string folder = FolderOf(target);
    const std::string_view name = std::string_view(target).substr(folder.size());
    int error = EEXIST;
    for (int attempt = 0; attempt < MaxNameAttempts && error == EEXIST; ++attempt) {
        std::shared_ptr<TemporarySession> session;
        error = AcquireTemporarySession(folder, attempt > 0, &session);
        if (error == 0 && !OpenedTheWalkedFolder(path, session->folder(), checked))
            return FileOpenFailed;
        std::string made;
        if (error == 0) error = session->Create(name, &made, &m_fd);
        if (error != 0) continue;
        struct stat info {};
        if (::fstat(m_fd.get(), &info) != 0) {
            // A file that cannot be told from others is never removed: a sweep takes it.
            error = errno;
            m_fd.Close();
            session->LeaveBehind();
            break;
        }
        struct stat found {};
        m_foundAtStart.reset();
        if (::fstatat(session->folder(), std::string(name).c_str(), &found, AT_SYMLINK_NOFOLLOW) ==
                0 &&
            S_ISREG(found.st_mode))
            m_foundAtStart = IdentityOf(found);
        m_session = std::move(session);
        m_made = IdentityOf(info);
        m_madeOwner = info.st_uid;
        m_requestedPath = path;
        m_targetPath = target;
        m_targetName = name;
        m_temporaryName = std::move(made);
        m_temporaryPath = folder + m_temporaryName;
        return Ok;
    }
    // Every session's names taken: another program or user makes files under them.
    RecordFileFailure(target, error == EEXIST ? TemporaryNamesTakenError : error);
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
        Wrote(bytes.substr(0, static_cast<size_t>(written)));
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void ReplacementFile::Wrote(std::string_view bytes) {
    m_digest.Wrote(m_position, bytes);
    m_position += static_cast<int64_t>(bytes.size());
}

int ReplacementFile::DescriptorForLibrary() {
    // Whatever the library writes there, at whatever place, goes by unseen.
    if (m_fd) m_digest.Lose();
    return m_fd.get();
}

void ReplacementFile::NoteFailure(int error) {
    m_failed = true;
    RecordFileFailure(m_targetPath, error);
}

void ReplacementFile::CloseHandles(bool report, bool keepHandle) {
    if (m_stream) {
        // A file being dropped gets none of what is still buffered; a failing flush has
        // recorded its error through the stream already.
        if (!report) ::__fpurge(m_stream);
        if (std::fclose(m_stream) != 0) m_failed = true;
        m_stream = nullptr;
    }
    if (keepHandle) return;
    if (const int error = m_fd.Close(); error != 0 && report) NoteFailure(error);
}

bool ReplacementFile::Complete() {
    if (!IsPending()) return false;
    if (m_completed) return !m_failed;
    m_completed = true;
    if (const CompletionCall call = g_completionCall) call(m_targetPath);
    if (m_stream && (std::fflush(m_stream) != 0 || std::ferror(m_stream))) m_failed = true;
    if (!m_fd) {
        NoteFailure(EBADF);
        return false;
    }
    if (::fsync(m_fd.get()) != 0) NoteFailure(errno);
    m_placedDigest = m_digest.Finish(m_fd.get());
    // As it stays until it is put in place: what tells it once its handle is closed.
    struct stat info {};
    if (::fstat(m_fd.get(), &info) == 0) {
        m_made = IdentityOf(info);
        m_madeOwner = info.st_uid;
    } else {
        NoteFailure(errno);
    }
    // Closed once complete, so that a render of any length holds only a few files open.
    CloseHandles(true);
    return !m_failed;
}

bool ReplacementFile::Commit() {
    return Place(nullptr) == Placement::Placed;
}

ReplacementFile::Placement ReplacementFile::CommitOver(const AgreedTarget& agreed) {
    return Place(&agreed);
}

ReplacementFile::Placement ReplacementFile::Place(const AgreedTarget* agreed) {
    if (!IsPending()) return Placement::Failed;
    if (!Complete()) {
        Discard();
        return Placement::Failed;
    }
    // A file whose folder another took away would be in place where its path does not lead, and
    // the path would name whatever was put there instead.
    if (!IsInTheNamedFolder()) {
        m_failed = true;
        Discard();
        return Placement::Failed;
    }
    bool whileFree = false;
    if (agreed) {
        // The user was asked about a name in that folder: through another, the same name is
        // another file, which no one agreed to replace.
        if (!agreed->IsAgreedPlace(m_session->folder(), m_targetPath)) {
            // Named by the path as given, whose folder the question named.
            m_failed = true;
            RecordFileFailure(m_requestedPath, FolderSwappedError);
            Discard();
            return Placement::Failed;
        }
        if (!NameLeadsToAgreedFolder(*agreed)) {
            m_failed = true;
            RecordFileFailure(m_requestedPath, FolderSwappedError);
            Discard();
            return Placement::Failed;
        }
        int error = 0;
        switch (
            CheckAgreedEntry(m_session->folder(), m_targetName.c_str(), false, *agreed, &error)) {
            case AgreedTargetState::Agreed:
                break;
            case AgreedTargetState::Free:
                whileFree = true;
                break;
            case AgreedTargetState::Other:
                Discard();
                return Placement::Kept;
            case AgreedTargetState::Unknown:
                NoteFailure(error);
                Discard();
                return Placement::Failed;
            case AgreedTargetState::Elsewhere:
                // Never told by an entry of the folder itself.
                m_failed = true;
                RecordFileFailure(m_requestedPath, FolderSwappedError);
                Discard();
                return Placement::Failed;
        }
    }
    // Only now, once the name holds what the user agreed to replace, and just before the rename:
    // the file made is its owner's alone until here.
    if (const int opened = ReopenMadeFile(); opened != 0) {
        NoteFailure(opened);
        Discard();
        return Placement::Failed;
    }
    const Shortfall lacking = GiveDuePermissions(agreed != nullptr ? agreed->file : m_foundAtStart);
    if (const int moved = MoveIntoPlace(whileFree); moved != 0) {
        if (moved == EEXIST && whileFree) {
            Discard();
            return Placement::Kept;
        }
        NoteFailure(moved);
        Discard();
        return Placement::Failed;
    }
    // Only once it is in place: a file kept out of it is no one's to read.
    if (lacking.Any()) RecordPermissionShortfall(m_targetPath, m_fd.get(), lacking);
    CloseHandles(false);
    return Placement::Placed;
}

int ReplacementFile::ReopenMadeFile() {
    if (m_fd) return 0;
    FdHandle fd(OpenToReadAt(m_session->folder(), m_temporaryName.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return errno == ENOENT || errno == ELOOP ? NewFileSwappedError : errno;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return errno;
    if (!IsMadeFile(info)) return NewFileSwappedError;
    m_fd = std::move(fd);
    return 0;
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
        if (const CompletionCall call = g_copyCall) call(FolderOf(m_temporaryPath) + name);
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
    m_temporaryPath = FolderOf(m_temporaryPath) + name;
    *given = std::move(copyGiven);
}

bool ReplacementFile::IsInTheNamedFolder() const {
    // Walked as the check walked it, so that the user's own links still lead there and another
    // user's link on the way is refused and named.
    OutputTarget now;
    (void)CheckOutputFolder(FolderOf(m_targetPath), &now);
    return OpenedTheWalkedFolder(m_targetPath, m_session->folder(), now);
}

bool ReplacementFile::NameLeadsToAgreedFolder(const AgreedTarget& agreed) const {
    // Without a link on the way the named folder's own walk (IsInTheNamedFolder) told it.
    if (m_requestedPath == m_targetPath) return true;
    // The user's link the walk went through may have been moved away since, and a folder put in
    // its place: the name as given then leads there, whatever the link still leads to.
    OutputTarget now;
    if (CheckOutputTarget(m_requestedPath, &now) != Ok) {
        const std::string folder = FolderOf(m_requestedPath);
        if (CheckOutputFolder(folder, &now) != Ok) return false;
        now.file =
            FileInWalkedFolder(m_requestedPath, m_requestedPath.c_str() + folder.size(), now);
    }
    return now.folderInode != 0 &&
           agreed.IsAgreedPlace(now.folderDevice, now.folderInode, now.file);
}

bool ReplacementFile::IsMadeFile(const struct stat& info) const {
    if (!S_ISREG(info.st_mode) || info.st_dev != m_made.device || info.st_ino != m_made.inode)
        return false;
    // While its descriptor is open the file made keeps its number. Once it is closed, the
    // system may give the number to a new file should another program remove this one: another
    // user's has another owner. Times are left out, which some network file systems set anew
    // when a file is closed.
    return m_fd || (info.st_uid == m_madeOwner && info.st_size == m_made.size);
}

int ReplacementFile::LookAtMadeFile(const std::string& name, struct stat* info) const {
    if (::fstatat(m_session->folder(), name.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return IsMadeFile(*info) ? 0 : NewFileSwappedError;
}

int ReplacementFile::MoveIntoPlace(bool whileFree) {
    // Kept to the end: the folder descriptor is the session's.
    const std::shared_ptr<TemporarySession> session = m_session;
    const int folder = session->folder();
    struct stat info {};
    if (const int named = LookAtMadeFile(m_temporaryName, &info); named != 0)
        return named == ENOENT ? NewFileSwappedError : named;
    // Where nothing is, the name is taken only while it is still free, at once; a file system
    // that cannot rename so (EINVAL) has had its look just before.
    int renamed = -1;
    if (whileFree) {
        renamed = ::renameat2(folder, m_temporaryName.c_str(), folder, m_targetName.c_str(),
                              RENAME_NOREPLACE);
        if (renamed != 0 && errno != EINVAL && errno != ENOSYS) return RenameError(errno);
    }
    if (renamed != 0 &&
        ::renameat(folder, m_temporaryName.c_str(), folder, m_targetName.c_str()) != 0)
        return RenameError(errno);
    // Nothing of this file is under its temporary name any more. Whatever took its place
    // between the look and the rename is now under the target's name instead of it, which
    // fails the write as the look would have.
    m_temporaryPath.clear();
    const int placed = LookAtMadeFile(m_targetName, &info);
    m_session.reset();
    if (placed == 0) m_identity = IdentityOf(info);
    return placed == ENOENT ? NewFileSwappedError : placed;
}

bool ReplacementFile::RemoveMadeFile() {
    struct stat info {};
    const int named = LookAtMadeFile(m_temporaryName, &info);
    if (named == ENOENT) return true;
    // Anything else under the name is another program's, and is left as it is.
    if (named != 0) return false;
    return ::unlinkat(m_session->folder(), m_temporaryName.c_str(), 0) == 0 || errno == ENOENT;
}

void ReplacementFile::Discard() {
    // The handle is closed last: until then the file made keeps its number.
    CloseHandles(false, true);
    if (IsPending()) {
        RenameFileFailure(m_temporaryPath, m_targetPath);
        // A file that may remain keeps its session's lock file, so that a sweep takes it.
        if (!RemoveMadeFile()) m_session->LeaveBehind();
    }
    CloseHandles(false);
    m_temporaryPath.clear();
    m_identity.reset();
    m_session.reset();
}
