#include "engine/placing/replacement_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/core/engine_result.h"
#include "engine/core/failed_write.h"
#include "engine/core/file_failure.h"
#include "engine/core/open_by_name.h"
#include "engine/core/regular_file.h"
#include "engine/placing/file_permissions.h"
#include "engine/placing/fresh_look.h"
#include "engine/placing/leftover_marks.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/placed_read_back.h"
#include "engine/placing/served_folder.h"
#include "engine/placing/swept_folders.h"
#include "engine/placing/temporary_files.h"

namespace {

// A name already taken in the folder's session is tried again in a new session this many times.
constexpr int MaxNameAttempts = 8;

std::atomic<CompletionCall> g_completionCall{nullptr};
std::atomic<CompletionCall> g_placingCall{nullptr};
std::atomic<CompletionCall> g_holdingCall{nullptr};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A rename within one folder misses only its source, or finds a folder under its name (ENOTDIR,
// a folder never taking a file's name): another program took the new file away after the look.
int RenameError(int error) {
    return error == ENOENT || error == ENOTDIR ? NewFileSwappedError : error;
}

// A served file system makes the program's own file, and answers a look at it once open, by the
// name it was made under: where that name holds nothing, another program or user took the file
// away. Any other error (a share that dropped) is told as it is.
int OwnFileLookError(int error, bool served) {
    return served && error == ENOENT ? NewFileSwappedError : error;
}

// A file that could not be made in a folder with no room left: a full FAT stick through fusefat
// refuses it with EPERM once the folder needs another cluster, a share may answer EIO. Never a
// folder the user may not write in (EACCES, EROFS), which says what happened.
int CreateError(int folderFd, int error) {
    return error == EPERM || error == EIO ? FailedWriteError(folderFd, error) : error;
}

// A folder the user may not write in, one that takes no new names (made immutable) or one on a
// read-only file system refuses a new file there, whatever the rights of the file it would
// replace: the folder's to tell, not that file's.
bool RefusesNewFiles(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

void SetCompletionCallForTests(CompletionCall call) {
    g_completionCall = call;
}

void SetPlacingCallForTests(CompletionCall call) {
    g_placingCall = call;
}

void SetHoldingCallForTests(CompletionCall call) {
    g_holdingCall = call;
}

ReplacementFile::~ReplacementFile() {
    if (IsPending()) Discard();
}

int ReplacementFile::Create(const std::string& path) {
    if (IsPending()) Discard();
    m_failed = false;
    m_cancelled = false;
    m_replacing = false;
    m_named = false;
    m_completed = false;
    m_identity.reset();
    m_digest = WrittenDigest();
    m_position = 0;
    m_placedDigest.reset();
    m_writtenEnd = 0;
    m_libraryWrote = false;
    OutputTarget checked;
    if (CheckOutputTarget(path, &checked) != Ok) {
        RecordOutputRefusal(path, checked);
        return FileOpenFailed;
    }
    const std::string& target = checked.file;
    const std::string folder = FolderOf(target);
    const std::string_view name = std::string_view(target).substr(folder.size());
    int error = EEXIST;
    // The error was met making a file (a session's lock, the new file) in the folder reached.
    bool making = false;
    for (int attempt = 0; attempt < MaxNameAttempts && error == EEXIST; ++attempt) {
        std::shared_ptr<TemporarySession> session;
        error = AcquireTemporarySession(folder, attempt > 0, &session, &making);
        if (error == 0 && !OpenedTheWalkedFolder(path, session->folder(), checked))
            return FileOpenFailed;
        std::string made;
        if (error == 0)
            error =
                CreateError(session->folder(), OwnFileLookError(session->Create(name, &made, &m_fd),
                                                                session->onServedFileSystem()));
        if (error != 0) continue;
        struct stat info {};
        if (const int looked = LookAtOpenFile(m_fd.get(), &info); looked != 0) {
            // A file that cannot be told from others is never removed: a sweep takes it.
            error = OwnFileLookError(looked, session->onServedFileSystem());
            making = false;
            m_fd.Close();
            session->LeaveBehind();
            break;
        }
        m_foundAtStart = RegularFileUnder(session->folder(), std::string(name).c_str());
        m_folderDevice = checked.folderDevice;
        m_folderInode = checked.folderInode;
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
    if (making && RefusesNewFiles(error)) {
        RecordFolderRefusedNewFile(target, error);
        return FileOpenFailed;
    }
    // Every session's names taken: another program or user makes files under them.
    RecordFileFailure(target, error == EEXIST ? TemporaryNamesTakenError : error);
    return FileOpenFailed;
}

std::optional<FileIdentity> ReplacementFile::RegularFileUnder(int folderFd, const char* name) {
    struct stat found {};
    if (LookAtEntry(folderFd, name, false, &found) == 0 && S_ISREG(found.st_mode))
        return IdentityOf(found);
    return std::nullopt;
}

void ReplacementFile::NoteFailure(int error) {
    m_failed = true;
    // The user's cancel is no failure of the file's, nor is what follows from it.
    if (m_cancelled) return;
    const bool missed = error == ENOENT || error == ENOTDIR || error == NewFileSwappedError;
    if (missed && IsFolderSwappedBehindAView()) error = FolderSwappedError;
    // Named by the path as given, as a folder swapped in front of the view is.
    const bool folderSwapped = error == FolderSwappedError || error == PlacedFolderSwappedError;
    const std::string& path = folderSwapped ? m_requestedPath : m_targetPath;
    if (m_named)
        RecordPlacedFileFailure(path, error);
    else
        RecordFileFailure(path, error);
}

bool ReplacementFile::IsFolderSwappedBehindAView() const {
    if (!m_session || !m_session->onServedFileSystem() || m_folderInode == 0) return false;
    // Its server reaches the folder by its name, and answers a look at the open folder with
    // whatever has that name now: nothing, or another folder.
    struct stat now {};
    const int looked = LookAtOpenFile(m_session->folder(), &now);
    if (looked != 0) return looked == ENOENT || looked == ENOTDIR;
    return now.st_dev != m_folderDevice || now.st_ino != m_folderInode;
}

void ReplacementFile::NoteWriteFailure(int error) {
    const int fd = m_fd ? m_fd.get() : m_session ? m_session->folder() : -1;
    NoteFailure(FailedWriteError(fd, error));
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
    if (const int error = m_fd.Close(); error != 0 && report) NoteWriteFailure(error);
}

bool ReplacementFile::Complete() {
    if (!IsPending()) return false;
    if (m_completed) return !m_failed;
    m_completed = true;
    // All its bytes are written only once those a library put in a staging file are copied in.
    if (m_staging && !CopyStagedBytes() && m_cancelled) return false;
    if (const CompletionCall call = g_completionCall) call(m_targetPath);
    if (m_stream && (std::fflush(m_stream) != 0 || std::ferror(m_stream))) m_failed = true;
    if (!m_fd) {
        NoteFailure(EBADF);
        return false;
    }
    if (::fsync(m_fd.get()) != 0) NoteWriteFailure(errno);
    m_placedDigest = m_digest.Finish(m_fd.get());
    if (const int looked = NoteMadeFileAsItIs(); looked != 0) NoteFailure(looked);
    // Closed once complete, so that a render of any length holds only a few files open.
    CloseHandles(true);
    return !m_failed;
}

int ReplacementFile::NoteMadeFileAsItIs() {
    struct stat info {};
    if (const int looked = LookAtOpenFile(m_fd.get(), &info); looked != 0) {
        // Its server answers a look at the open file by its name, and the kernel answers EIO
        // where it finds another kind of file there (a link, a folder): what another program or
        // user put under the name is told, not the kernel's "Input/output error".
        struct stat named {};
        if (looked == EIO && m_session->onServedFileSystem() &&
            LookAtMadeFile(m_temporaryName, &named) == NewFileSwappedError)
            return NewFileSwappedError;
        return OwnFileLookError(looked, m_session->onServedFileSystem());
    }
    // Its server answers a look at the program's own open file with whatever file its name holds
    // by now: the file made stays the one seen as it was made, and where another file has taken
    // its name by then, its size is that of the bytes written to it.
    if (m_session->onServedFileSystem()) {
        const bool same = info.st_dev == m_made.device && info.st_ino == m_made.inode;
        if (same || m_libraryWrote) m_made.size = static_cast<int64_t>(info.st_size);
        if (!same && !m_libraryWrote) m_made.size = m_writtenEnd;
        return 0;
    }
    // As it stays until it is put in place: what tells it once its handle is closed.
    m_made = IdentityOf(info);
    m_madeOwner = info.st_uid;
    return 0;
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
    bool whileFree = false;
    if (const std::optional<Placement> ended = HoldToTheLook(agreed, &whileFree)) return *ended;
    // Only now, once the name holds what the user agreed to replace, and just before the rename:
    // the file made is its owner's alone until here.
    const std::optional<FileIdentity>& replaced = agreed != nullptr ? agreed->file : m_foundAtStart;
    Shortfall lacking;
    if (const int held = HoldMadeFile(replaced, &lacking); held != 0) {
        NoteFailure(held);
        Discard();
        return Placement::Failed;
    }
    // Giving them may have taken a whole copy of the file, seconds on a large movie over a share,
    // during which another program may have moved the folder or put its own file under the name.
    // The name is looked at last, so that nothing but the rename comes after its look.
    struct stat made {};
    if (const int named = LookAtMadeFile(m_temporaryName, &made); named != 0) {
        NoteFailure(named == ENOENT ? NewFileSwappedError : named);
        Discard();
        return Placement::Failed;
    }
    if (const std::optional<Placement> ended = HoldToTheLook(agreed, &whileFree)) return *ended;
    const bool served = m_session->onServedFileSystem();
    // Only a rename over it puts the older file at risk: a failure before leaves it whole.
    m_replacing = replaced.has_value() && !whileFree;
    if (const int moved = MoveIntoPlace(whileFree); moved != 0) {
        if (moved == EEXIST && whileFree) {
            Discard();
            return Placement::Kept;
        }
        NoteFailure(moved);
        Discard();
        return Placement::Failed;
    }
    // Its server shows whatever file has the name, and another user may have written into the
    // file made, or put another under its name, up to the rename: only bytes read back through the
    // name it took are told as written, whichever writer placed them.
    const int read =
        served ? ReadBackPlacedFile(m_targetPath, m_placedDigest, m_made.size, m_progress) : 0;
    // The user cancelled as it was read back: it has its name all the same, and is told placed,
    // with WasCancelled true.
    if (read == ECANCELED) m_cancelled = true;
    if (read != 0 && read != ECANCELED) {
        NoteFailure(FailedReadBackError(m_targetPath, read, m_folderDevice, m_folderInode));
        CloseHandles(false);
        m_identity.reset();
        return Placement::Failed;
    }
    // Only once it is in place: a file kept out of it is no one's to read.
    if (lacking.Any()) RecordPermissionShortfall(m_targetPath, m_fd.get(), lacking);
    CloseHandles(false);
    return Placement::Placed;
}

std::optional<ReplacementFile::Placement> ReplacementFile::HoldToTheLook(const AgreedTarget* agreed,
                                                                         bool* whileFree) {
    // A file whose folder another took away would be in place where its path does not lead, and
    // the path would name whatever was put there instead.
    if (!IsInTheNamedFolder()) {
        m_failed = true;
        Discard();
        return Placement::Failed;
    }
    return agreed != nullptr ? HoldToAgreement(*agreed, whileFree) : std::nullopt;
}

std::optional<ReplacementFile::Placement> ReplacementFile::HoldToAgreement(
    const AgreedTarget& agreed, bool* whileFree) {
    // The user was asked about a name in that folder: through another, the same name is
    // another file, which no one agreed to replace.
    if (!agreed.IsAgreedPlace(m_session->folder(), m_targetPath) ||
        !NameLeadsToAgreedFolder(agreed)) {
        // Named by the path as given, whose folder the question named.
        m_failed = true;
        RecordFileFailure(m_requestedPath, FolderSwappedError);
        Discard();
        return Placement::Failed;
    }
    int error = 0;
    switch (CheckAgreedEntry(m_session->folder(), m_targetName.c_str(), false, agreed, &error)) {
        case AgreedTargetState::Agreed:
            *whileFree = false;
            return std::nullopt;
        case AgreedTargetState::Free:
            *whileFree = true;
            return std::nullopt;
        case AgreedTargetState::Other:
            Discard();
            return Placement::Kept;
        case AgreedTargetState::Unknown:
            NoteFailure(error);
            Discard();
            return Placement::Failed;
        case AgreedTargetState::Elsewhere:
            // Never told by an entry of the folder itself.
            break;
    }
    m_failed = true;
    RecordFileFailure(m_requestedPath, FolderSwappedError);
    Discard();
    return Placement::Failed;
}

int ReplacementFile::HoldMadeFile(const std::optional<FileIdentity>& replaced, Shortfall* lacking) {
    if (const int opened = ReopenMadeFile(); opened != 0) return opened;
    // Its server carries out a call on the file by whatever has its name by then, a link to
    // another file included, however the folder shows itself (a view may show a group's folder
    // as the user's alone): no call on the file may go by its name there, and a copy made with its
    // permissions from its start takes its place, and is what its name is read back as.
    const bool byName = !m_session->onServedFileSystem();
    if (!byName) {
        *lacking = GiveDuePermissionsByCopy(replaced);
        CloseHandles(false);
        if (const int opened = ReopenMadeFile(); opened != 0) return opened;
    }
    if (const CompletionCall call = g_holdingCall) call(m_targetPath);
    if (const int held = ReadBackWhatWasWritten(); held != 0) return held;
    // Once the bytes under its name are known to be those written: nothing is given to a file
    // that another program or user put there.
    if (byName) *lacking = GiveDuePermissions(replaced);
    return 0;
}

int ReplacementFile::ReopenMadeFile() {
    if (m_fd) return 0;
    FdHandle fd(OpenToReadAt(m_session->folder(), m_temporaryName.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return errno == ENOENT || errno == ELOOP ? NewFileSwappedError : errno;
    struct stat info {};
    if (const int looked = LookAtOpenFile(fd.get(), &info); looked != 0)
        return looked == EIO ? NewFileSwappedError : looked;
    if (!IsMadeFile(info)) return NewFileSwappedError;
    m_fd = std::move(fd);
    return 0;
}

int ReplacementFile::ReadBackWhatWasWritten() {
    if (!m_placedDigest || !m_session->onServedFileSystem()) return 0;
    // Opened again since it was written, so that what the driver gives back comes from the disk;
    // read no further than just past what was written, whatever another user left under its name.
    int error = 0;
    const std::optional<ContentDigest> now =
        ReadFileDigest(m_fd.get(), &error, m_made.size, m_progress);
    if (!now && error == ECANCELED) m_cancelled = true;
    // A read that fails (its server ended, say) is told by its reason, not as other bytes.
    if (!now) return error != 0 ? error : EIO;
    return *now == *m_placedDigest ? 0 : BytesNotKeptError;
}

bool ReplacementFile::IsInTheNamedFolder() const {
    // Walked as the check walked it, so that the user's own links still lead there and another
    // user's link on the way is refused and named.
    OutputTarget now;
    (void)CheckOutputFolder(FolderOf(m_targetPath), &now);
    return OpenedTheWalkedFolder(m_targetPath, m_session->folder(), now);
}

bool ReplacementFile::NameLeadsToAgreedFolder(const AgreedTarget& agreed) const {
    // Where the name as given is the file the walk led to, the named folder's own walk
    // (IsInTheNamedFolder) told it.
    if (m_requestedPath == m_targetPath) return true;
    // The user's link the walk went through may have been moved away since, and a folder put in
    // its place (or, for a name that climbs out of a folder by "..", that folder swapped for a
    // link): the name as given then leads there, whatever the link still leads to.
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

std::string ReplacementFile::PathInFolder(const std::string& name) const {
    return FolderOf(m_targetPath) + name;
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
    if (const int looked = LookAtEntry(m_session->folder(), name.c_str(), false, info); looked != 0)
        return looked;
    return IsMadeFile(*info) ? 0 : NewFileSwappedError;
}

int ReplacementFile::MoveIntoPlace(bool whileFree) {
    // Kept to the end: the folder descriptor is the session's.
    const std::shared_ptr<TemporarySession> session = m_session;
    const int folder = session->folder();
    const char* from = m_temporaryName.c_str();
    const char* to = m_targetName.c_str();
    if (const CompletionCall call = g_placingCall) call(m_targetPath);
    // Where nothing is, the name is taken only while it is still free, at once; a file system
    // that cannot rename so (NFS, a FUSE view whose server cannot) has had its look just before.
    int renamed = -1;
    if (whileFree) {
        renamed = ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
        if (renamed != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return RenameError(errno);
    }
    if (renamed != 0 && ::renameat(folder, from, folder, to) != 0) return RenameError(errno);
    // Nothing of this file is under its temporary name any more. Whatever took its place
    // between the look and the rename is now under the target's name instead of it, which
    // fails the write as the look would have.
    m_temporaryPath.clear();
    m_named = true;
    struct stat info {};
    const int placed = LookAtMadeFile(m_targetName, &info);
    const int error = placed == NewFileSwappedError ? PlacedFileSwappedError
                      : placed == ENOENT            ? NewFileSwappedError
                                                    : placed;
    if (error != 0) {
        // Told while the folder can still be asked whether its server has ended.
        NoteFailure(error);
        NoteIfServerEnded();
    }
    m_session.reset();
    if (placed == 0) m_identity = IdentityOf(info);
    return error;
}

bool ReplacementFile::RemoveMadeFile() {
    struct stat info {};
    const int named = LookAtMadeFile(m_temporaryName, &info);
    if (named == ENOENT) return true;
    // Anything else under the name is another program's, and is left as it is.
    if (named != 0) return false;
    return ::unlinkat(m_session->folder(), m_temporaryName.c_str(), 0) == 0 || errno == ENOENT;
}

void ReplacementFile::CloseBeforeRemoval() {
    if (!m_fd || NoteMadeFileAsItIs() != 0) return;
    m_fd.Close();
}

void ReplacementFile::NoteIfServerEnded() const {
    if (!m_failed || m_cancelled || !m_session->onServedFileSystem() ||
        !ServerHasEnded(m_session->folder()))
        return;
    // A server killed halfway through a rename over an older file may leave neither name.
    NoteFailureServerGone(FolderOf(m_targetPath), m_replacing ? m_targetPath : std::string());
}

void ReplacementFile::Discard() {
    if (m_staging) {
        NoteStagedFailure();
        m_staging.Close();
    }
    // The handle is closed last: until then the file made keeps its number.
    CloseHandles(false, true);
    if (IsPending()) {
        RenameFileFailure(m_temporaryPath, m_targetPath);
        NoteIfServerEnded();
        if (m_session->onUserSpaceFat()) CloseBeforeRemoval();
        // A file that may remain keeps its session's lock file, so that a sweep takes it.
        if (!RemoveMadeFile()) m_session->LeaveBehind();
    }
    CloseHandles(false);
    m_temporaryPath.clear();
    m_identity.reset();
    m_session.reset();
}
