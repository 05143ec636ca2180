#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/fd_handle.h"
#include "engine/placing/agreement_check.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/file_permissions.h"
#include "engine/placing/file_work_progress.h"
#include "engine/placing/output_path_check.h"
#include "engine/placing/write_plan.h"
#include "engine/placing/written_digest.h"

class TemporarySession;

// Tests only: called as each new file's completion begins, all its bytes written, with the
// target's path, so that a test can act there as another user would meanwhile. Null: nothing.
using CompletionCall = void (*)(const std::string& target);
void SetCompletionCallForTests(CompletionCall call);
// Tests only: called as each copy with the due permissions is made (GiveDuePermissions), before
// anything else is done to it, with its path, so that a test can try to open it there as another
// user would. Null: nothing.
void SetCopyCallForTests(CompletionCall call);
// Tests only: called as each new file is about to take its target's name, every look at the name
// and the way to it done, with the target's path. Null: nothing.
void SetPlacingCallForTests(CompletionCall call);
// Tests only: called as each new file, opened again by its hidden name once it has the
// permissions it takes there, is about to be read back through that name, with the target's path.
// Null: nothing.
void SetHoldingCallForTests(CompletionCall call);

// A file written beside its target that takes the target's place only when it is complete,
// so that a failed or cancelled write leaves the older file exactly as it was. Through a
// symbolic link the file it points to is replaced and the link stays. The new file is its
// owner's alone until it is put in place; just before, it takes the permissions due to it
// (PermissionsDue, file_permissions.h): those of the file it replaces (its bits, its whole ACL,
// its group where the user may give it that, and for root its owner), read from that file as it
// is then and only while it is the file agreed to (CommitOver) or found when the write began
// (Commit), and only where no one else could have put it there; a new file's of its folder where
// none was there, or another user's was; its owner's alone where the file agreed to has gone
// meanwhile, which is recorded as a shortfall. Nothing is ever taken from a file another program
// put under the name meanwhile. Where the file system refuses or ignores them, a copy
// made with them from the start takes the file's place, and where even that cannot be had the
// file is put in place as it is, recorded as a shortfall (permission_shortfalls.h). Every output of
// the program (layouts, movies, pictures, pages, thumbnails) is written this way. The new file is a
// temporary file of its folder's session (temporary_files.h), held against the sweeps of
// leftovers until it is put in place or removed.
// The file made is reached only through its descriptor and the session's folder descriptor,
// never again by its name: its owner and permissions are set on that descriptor, and it is
// put in place (or removed) only while its temporary name still names it, as looked at just
// before. Another program that puts anything else under that name (a link, another file)
// makes the write fail and finds its own thing neither followed nor changed. Nor is the file
// put in place once the target's path no longer leads to the folder it was made in (another
// program or user moved, renamed or replaced that folder): the write fails, and the file made is
// removed from wherever the folder is now.
// On a file system that a program in user space serves (FUSE), which carries out every call by
// the file's name, no call on the file made goes to it by its name: it takes its name as a copy
// made with its due bits and group from its start, and is given no ACL, attributes or owner. There
// it is read back just before it takes its name, and one that does not hold the bytes written
// fails the write (BytesNotKeptError), the target left as it was; and read back again through the
// name it took, so that a write is told as done only where that name holds the bytes written
// (BytesChangedInPlaceError, placed_read_back.h, fails it otherwise).
// Every failure records the target's path and the system's error (file_failure.h).
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // A file neither put in place nor discarded is discarded.
    ~ReplacementFile();

    // Checks the target (CheckOutputTarget) and creates the new, empty file beside it:
    // 0, or 101 when the target is refused, its folder takes no new file or its session cannot
    // be locked there.
    int Create(const std::string& path);

    // The new file as a C stream for writing (it never reads the file back, not even to seek),
    // owned by this object; null when there is no open file. A write that fails through it
    // records its error.
    std::FILE* Stream();
    // Writes all bytes at the current position; false on any failure.
    bool Write(std::string_view bytes);

    // For a library that writes the new file itself, in place of Stream and Write: a
    // descriptor, valid until Complete or Discard, of the file Create made; where that file's
    // folder is on a file system a program in user space serves (FUSE), of a staging file on a
    // local disk (staging_file.h), whose bytes Complete copies in order into the file made, so
    // that the file gets only writes in order and has its digest. -1 when there is none, or
    // when no staging file can be made (recorded, as met in the staging folder). The library
    // never closes it; to keep the file open past the call it makes a duplicate of its own.
    // Complete then syncs what the library wrote. Written straight into the file made, the file
    // has no digest (PlacedDigest). A failure the library records under the target's path while
    // it writes a staging file is told as met in the staging folder (FileFailure::stagedIn).
    int DescriptorForLibrary();

    // Told the progress of long work on the file (copying a staging file into it, reading it back
    // before it takes its name) after each chunk: where it answers false, that work stops, the
    // completion or placing fails with no failure recorded, and WasCancelled is true; a cancel
    // while it is read back through the name it took leaves it placed, WasCancelled true. Kept
    // from file to file.
    void SetWorkProgress(FileWorkProgress progress) { m_progress = std::move(progress); }
    // Whether the last Create's file failed as the work progress answered false.
    bool WasCancelled() const { return m_cancelled; }

    // The path given to Create, and the file it names (TargetPath), links followed.
    const std::string& RequestedPath() const { return m_requestedPath; }
    const std::string& TemporaryPath() const { return m_temporaryPath; }
    const std::string& TargetPath() const { return m_targetPath; }
    // Created and neither put in place nor discarded.
    bool IsPending() const { return !m_temporaryPath.empty(); }
    // Whether the file made is in a folder on a file system that a program in user space serves
    // (TemporarySession::onServedFileSystem); false once it is no longer pending.
    bool InServedFolder() const;

    // Flushes, syncs and closes the new file; false when any byte written did not reach it, or
    // the work progress stopped the copy of a staging file into it. The file stays beside the
    // target, its owner's alone, until Commit.
    bool Complete();
    // Completes the file when that has not been done and puts it in place of the target;
    // false (the new file removed, the target untouched) when either fails.
    bool Commit();
    // Removes the new file; the target stays as it was. Whatever another program put under the
    // new file's name is left alone, and with it the session's lock file, so that a later
    // sweep judges it (leftover_sweep.h).
    void Discard();

    // Commit, but only over what the user agreed to replace (CheckAgreedTarget): Placed (on a
    // file system a program serves, only once the name it took reads back as the bytes written,
    // else Failed, the new file in place but not told as written); Kept
    // when something else is really there (another program put a file there meanwhile, up to the
    // last look at the name, just before the rename), the new file then removed and the target
    // left as it is; Failed as Commit, when the target's name cannot be read, and when the path
    // no longer leads to the folder agreed to (recorded as FolderSwappedError).
    enum class Placement { Placed, Kept, Failed };
    Placement CommitOver(const AgreedTarget& agreed);

    // The file's identity as it is in place (putting it there changes its change time); none
    // before.
    const std::optional<FileIdentity>& PlacedIdentity() const { return m_identity; }
    // The digest of the bytes written (file_identity.h), taken as they were written, once the
    // file is complete; none where a library wrote them through its own descriptor.
    const std::optional<ContentDigest>& PlacedDigest() const { return m_placedDigest; }
    // The folder the file was made in, and put in place in, as the check walked it when the file
    // was made; 0 before.
    dev_t FolderDevice() const { return m_folderDevice; }
    ino_t FolderInode() const { return m_folderInode; }

private:
    friend struct ReplacementStream;

    // The bytes were written at the file's position, which they advance.
    void Wrote(std::string_view bytes);
    // Records the system's error as this file's failure; one that follows from its folder moved
    // away behind a view as that (FolderSwappedError), named by the path as given, as is a read
    // back that failed so once the file had its name (PlacedFolderSwappedError). Once the file
    // has taken its name, recorded as met after it.
    void NoteFailure(int error);
    // Whether the folder the file was made in, on a file system that a program serves, is no
    // longer under its name: another program or user moved it away on the disk behind the view,
    // where the view's server, which reaches it by that name, cannot follow.
    bool IsFolderSwappedBehindAView() const;
    // The same for a write, a flush or a close of the file that failed: as a full disk where its
    // file system has no room left (failed_write.h).
    void NoteWriteFailure(int error);
    // The regular file under the name in the folder, as its file system has it now; none for
    // anything else.
    static std::optional<FileIdentity> RegularFileUnder(int folderFd, const char* name);
    // Notes what tells the file made once its handle is closed: 0, or the system's error where it
    // cannot be looked at (NewFileSwappedError where another kind of file has its name).
    int NoteMadeFileAsItIs();
    // Copies the bytes the library wrote into the staging file, in order, into the file made,
    // through Write, and closes the staging file: false, recorded, when any is not copied.
    bool CopyStagedBytes();
    // A failure the library recorded while it wrote the staging file is told as met there.
    void NoteStagedFailure() const;
    // Closes the stream, and the handle unless `keepHandle`; `report` records what fails on the
    // way.
    void CloseHandles(bool report, bool keepHandle = false);
    // Commit, over what was agreed where `agreed` is given.
    Placement Place(const AgreedTarget* agreed);
    // Whether the target's path still leads to the folder the file was made in and, where
    // something was agreed, holds it (HoldToAgreement); otherwise how the placing ends.
    std::optional<Placement> HoldToTheLook(const AgreedTarget* agreed, bool* whileFree);
    // Whether the name still holds what was agreed (whileFree: nothing, so that the file made
    // takes it only while it stays free); otherwise how the placing ends, the file made removed.
    std::optional<Placement> HoldToAgreement(const AgreedTarget& agreed, bool* whileFree);
    // Renames the file made to the target's name (`whileFree`: only while nothing has that
    // name, where the file system can tell at once) and reads its identity there: 0; EEXIST
    // where another file took the free name, which is left there; PlacedFileSwappedError where
    // the name then names another file; or the system's error (NewFileSwappedError where nothing
    // was there to rename, file_failure.h).
    int MoveIntoPlace(bool whileFree);
    // Where the file failed as the program serving its folder's file system ended, notes that with
    // the failure kept (NoteFailureServerGone): hidden files remain there, and the older file may
    // be lost where this one was being put in its place.
    void NoteIfServerEnded() const;
    // Removes the file made while its temporary name names it: false when something may remain.
    bool RemoveMadeFile();
    // Closes the file made, to be told from then on by what it held then (IsMadeFile). FUSE's
    // library keeps a file removed while it is open under a name of its own until it is closed,
    // ".fuse_hidden" and 16 digits, which a FAT driver in user space takes in three of a folder's
    // entries, and which fusefat may then leave run on into another file (temporary_files.h):
    // there the file made is closed before it is removed.
    void CloseBeforeRemoval();
    // Opens the file made again once it is complete, while its temporary name names it: 0, or
    // NewFileSwappedError or the system's error.
    int ReopenMadeFile();
    // Whether the file made, opened again, gives back the bytes written to it (their digest),
    // where its folder is on a file system that a program in user space serves: a FAT or exFAT
    // driver may put a write elsewhere (fusefat, going back within a cluster) and say nothing.
    // Elsewhere, and for a file a library wrote itself, there is nothing to hold it to: 0. Else
    // BytesNotKeptError where it gives back other bytes, or the system's error where it cannot
    // be read (ECANCELED where the work progress stopped it).
    int ReadBackWhatWasWritten();
    // Gives the file made the permissions of the agreed file, read from it as it is now, or, where
    // that is gone or none was agreed, a new file's; where the file system refuses or ignores
    // them, makes a copy that has them from the start, unless it gives every file its own (then
    // no copy would have more). What the file lacks (or, on such a file system, lets in beyond
    // what was due), which is recorded once the file is in place.
    Shortfall GiveDuePermissions(const std::optional<FileIdentity>& agreed);
    // GiveDuePermissions where no call on the file made may go by its name (a folder on a file
    // system that a program serves): a copy made with the bits
    // and group due from its start takes its place, and what it lacks is recorded; where the file
    // system decides every file's permissions, or the file made has the due ones already, no copy.
    Shortfall GiveDuePermissionsByCopy(const std::optional<FileIdentity>& agreed);
    // Makes the copy and takes it as the file made, with what it was given (`giveByCalls`: given
    // it by calls on it, where it has more of the due bits than the file made; otherwise only
    // what it was made with): true; otherwise false, and no copy is left.
    bool TakeCopyWith(const DuePermissions& due, bool giveByCalls, PermissionsGiven* given);
    // Opens the file made again, gives it its permissions (by calls, or by a copy where no call
    // may go by its name) and holds what its name reads back as to the bytes written: 0, or the
    // failure (NewFileSwappedError, BytesNotKeptError, the system's error). `lacking` receives
    // what it lacks of its permissions.
    int HoldMadeFile(const std::optional<FileIdentity>& replaced, Shortfall* lacking);
    // Whether the target's folder, walked again as the check walks it, is still the session's,
    // where the file made is; otherwise records why not.
    bool IsInTheNamedFolder() const;
    // Whether the path as given still leads into the folder agreed to, links on the way
    // followed as the check follows them, where they were followed when the file was made; a
    // name the check refuses now is judged by the folder it is in.
    bool NameLeadsToAgreedFolder(const AgreedTarget& agreed) const;
    // The path of an entry of the target's folder, where the file made is.
    std::string PathInFolder(const std::string& name) const;
    // Whether the file described is the file made.
    bool IsMadeFile(const struct stat& info) const;
    // Looks at the entry `name` of the session's folder without following a link: 0 when it is
    // the file made; NewFileSwappedError when it is another; else the system's error (ENOENT:
    // nothing is there). info receives what is there.
    int LookAtMadeFile(const std::string& name, struct stat* info) const;

    std::string m_requestedPath;
    std::string m_targetPath;
    std::string m_temporaryPath;
    // The names of the target and of the new file in the session's folder.
    std::string m_targetName;
    std::string m_temporaryName;
    std::FILE* m_stream = nullptr;
    FdHandle m_fd;
    // The session that holds the new file against the sweeps, and whose folder descriptor
    // reaches it.
    std::shared_ptr<TemporarySession> m_session;
    // The file made, which alone is ever put in place or removed: its device and inode, and
    // once complete its size and owner as they stay until it is put in place.
    FileIdentity m_made;
    uid_t m_madeOwner = 0;
    // The regular file under the target's name when the write began: for Commit, which agreed
    // to nothing else, the file whose permissions the new one takes.
    std::optional<FileIdentity> m_foundAtStart;
    // The folder the file was made in, as the check walked it.
    dev_t m_folderDevice = 0;
    ino_t m_folderInode = 0;
    bool m_completed = false;
    bool m_failed = false;
    std::optional<FileIdentity> m_identity;
    // The file's position as the stream and Write leave it, and the digest of what they wrote.
    int64_t m_position = 0;
    // The furthest byte written through the stream and Write, and whether a library wrote the
    // file itself instead.
    int64_t m_writtenEnd = 0;
    bool m_libraryWrote = false;
    WrittenDigest m_digest;
    // The file a library writes in place of the file made, and its folder, until Complete
    // copies it.
    FdHandle m_staging;
    std::string m_stagingFolder;
    std::optional<ContentDigest> m_placedDigest;
    FileWorkProgress m_progress;
    bool m_cancelled = false;
    // Whether the file was being renamed over an older file as it was being put in place.
    bool m_replacing = false;
    // Whether the file has been renamed into place: what fails from then on is told as met after
    // it took its name (FileFailure::afterItsName).
    bool m_named = false;
};
