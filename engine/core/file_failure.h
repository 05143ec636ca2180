#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file and the system's error behind a failed open, read, save or render, kept beside the
// result code (which stays one of the engine's codes) so that the user can be told which file
// failed and why. A save, a render, the open of a layout or a language file and each picture
// load clear it when they begin; the first failure recorded after that is kept, since what
// fails after it follows from it. Any thread may record.
struct FileFailure {
    std::string path;
    // An errno value, NotRegularFileError or ForeignLinkError (regular_file.h), one of the
    // reasons below, or 0 when none is known.
    int error = 0;
    // For ForeignLinkError the user id that owns the link (path); else -1.
    int64_t linkOwner = -1;
    // Where in the file, for the reasons that name a line; else 0.
    int line = 0;
    // Where the failure was met in a staging file (engine/placing/staging_file.h), written in place
    // of the file named: the folder that file is in; else empty.
    std::string stagedIn;
    // Where the program that serves the file's file system (FUSE) ended while files were put in
    // place there: the folder, where the hidden files of the save or render remain, as nothing
    // can be removed any more; else empty. And the older file that was being replaced then, which
    // may be lost (the server may have gone halfway through the rename); else empty.
    std::string hiddenLeftIn;
    std::string mayBeLost;
    // The system's error (EACCES, EPERM, EROFS) was the folder's, met making a new file in it:
    // the folder the path is in lets no new file be made there, whatever the file's own rights.
    bool folderRefusedNewFile = false;
    // Met once the file had been written and had taken its name (renamed into place), replacing
    // any older file of that name: the failure is in reading it back or looking at it there.
    bool afterItsName = false;
};

// The reasons that the program finds where the system has none (-1 and -2 are
// regular_file.h's). Every name a write's new file could take beside its target was already
// taken (another program or user made files under the names this program uses there); the new
// file's name named another file, or nothing, when it was to take the target's place (another
// program or user replaced, moved or removed it).
constexpr int TemporaryNamesTakenError = -3;
constexpr int NewFileSwappedError = -4;
// A file of no bytes (a copy still under way, a placeholder of a folder kept in sync with a
// server) holds nothing yet.
constexpr int EmptyFileError = -5;
// A layout's XML ends before its root element closes (the file is cut short), or cannot be
// read on a line; FileFailure::line names the line.
constexpr int XmlEndsEarlyError = -6;
constexpr int XmlDamagedError = -7;
// The folder a write made its new file in is no longer the one the target's path names: another
// program or user moved, renamed or replaced it, or put a link in its place, meanwhile.
constexpr int FolderSwappedError = -8;
// Another program or user put another file under a save's name, or changed the file there, after
// the user agreed to replace it (or, where no one asked, after the save began): it is left as
// it is.
constexpr int TargetChangedError = -9;
// The file made, read back from a disk that a driver in user space serves (FAT, exFAT), held
// other bytes than were written to it: the driver did not keep them.
constexpr int BytesNotKeptError = -10;
// A file a save or render put in place on a file system that a program in user space serves,
// read back through its name once it was in place (and again once all its files were), held other
// bytes than were written to it: that program changed it, or another program or user changed or
// replaced it.
constexpr int BytesChangedInPlaceError = -11;
// The target's name, looked at just after the new file took it, named another file: another
// program or user put it under the new file's name, or the target's, as the new file was renamed,
// and it has the name now, in place of any file that had it before.
constexpr int PlacedFileSwappedError = -12;
// A file a library writes with seeks back onto a file system that a program in user space serves
// is staged in a local folder first, and the temporary folder is on such a file system, as is
// every other folder it could take instead (staging_file.h).
constexpr int NoLocalStagingError = -13;
// A file a save or render put in place on a file system that a program in user space serves could
// not be read back through its name, as the folder it took its name in was no longer under its
// name: another program or user moved that folder away, or replaced it, behind the view once the
// file was in place.
constexpr int PlacedFolderSwappedError = -14;

void ClearFileFailure();
void RecordFileFailure(std::string_view path, int error, int line = 0) noexcept;
// Records a new file that the folder of `path` would not let be made in it, for `error`.
void RecordFolderRefusedNewFile(std::string_view path, int error) noexcept;
// Records a failure met once the file had taken its name (FileFailure::afterItsName).
void RecordPlacedFileFailure(std::string_view path, int error) noexcept;
// Records a link that another user owns, refused on the way to an output: ForeignLinkError.
void RecordForeignLinkFailure(std::string_view link, int64_t owner) noexcept;
// Records the failure and answers its result code, for a reader's return.
int FileFailed(int code, std::string_view path, int error, int line = 0) noexcept;
FileFailure LastFileFailure();
// The failure kept, where it is recorded under `path`, was met in a staging file in `folder`.
void NoteFailureStagedIn(std::string_view path, std::string_view folder) noexcept;
// The failure kept, where it is recorded under a path in `folder` (or the folder itself), was met
// as the program that serves that folder's file system ended: its hidden files remain there, and
// `mayBeLost`, where not empty, was being replaced then.
void NoteFailureServerGone(std::string_view folder, std::string_view mayBeLost) noexcept;
// A failure recorded under `from` (a library's name for a file that takes another's place)
// is told under `to` instead.
void RenameFileFailure(const std::string& from, const std::string& to);

// While one lives, what its thread records, clears and reads is this record of its own: a small
// file the program keeps for itself, written at any moment (a render under way on its thread, a
// save's message up), neither clears nor takes the place of that work's failure.
class OwnFileFailure {
public:
    OwnFileFailure();
    ~OwnFileFailure();
    OwnFileFailure(const OwnFileFailure&) = delete;
    OwnFileFailure& operator=(const OwnFileFailure&) = delete;

    // The first failure recorded on the thread since this was made.
    const FileFailure& failure() const { return m_failure; }

private:
    friend struct FailureSlot;

    FileFailure m_failure;
    bool m_recorded = false;
    OwnFileFailure* m_outer;
};
