#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/fd_handle.h"

// The program's temporary files: every output is first written as a new file beside its
// target, named "." + the target's name + "." + 16 lowercase hexadecimal digits + ".tmp", which
// takes the target's place only when complete. A target name longer than 160 bytes gives its
// first 160, "~" and 16 digits of the whole name's digest, so that no two targets share a
// temporary name; fewer where byte 160 falls inside a UTF-8 character, so that the name stays
// UTF-8. The files one process makes in one folder while any of them is still pending belong to
// one session of that folder, and carry its digits: eight random ones, then the tag of the
// folder as the writer reached it (FolderTag, leftover_marks.h). Where sweeps run, a session
// holds one lock file beside its files, ".tavrolin-" + the same digits + ".lock", locked for as
// long as the session lasts: one descriptor however many files it has. A copy that is killed leaves
// its files and the lock file behind, the lock gone with the copy; a later save or render into that
// folder removes them (leftover_sweep.h).
// On a FAT or exFAT volume that a driver in user space serves, where no sweep runs, a file of a
// session is named "." + 8 lowercase hexadecimal digits + ".tmp" instead (ShortTemporaryName):
// 13 characters, which a FAT folder holds in two of its entries, as it holds any name of 13
// characters or fewer. fusefat, removing a name whose entries run on from one of its folder's
// clusters into the next (FAT12 and FAT16, below the root folder), writes their rest over
// whatever follows that cluster on the disk, another file's bytes, and leaves them in the folder;
// in a folder that holds only such names, each takes two entries where two were free, and none
// runs on. The digits come from the digest of the session's digits and the target's name, so that
// another copy's files and the files of two targets of one session have names of their own (a
// name taken all the same is drawn again in a new session, as any taken name is).

// The digits of a session: eight random ones, then the folder's tag.
inline constexpr size_t SessionDigitCount = 16;
// The permission bits a file of a session is made with: its owner's alone.
inline constexpr mode_t MadeFileMode = 0600;

// The temporary name (no folder) of a file of the session for the target's name (no folder),
// shortened (and told apart by its digest) so that the whole name stays within the file
// system's limit.
std::string TemporaryName(std::string_view target, std::string_view session);
// The session digits that a temporary name carries; empty for any other name.
std::string_view TemporaryNameSession(std::string_view name);
// The temporary name (no folder) of a file of the session for the target's name (no folder), on
// a FAT or exFAT volume that a driver in user space serves; and whether a name is of that form.
std::string ShortTemporaryName(std::string_view target, std::string_view session);
bool IsShortTemporaryName(std::string_view name);
inline bool IsTemporaryName(std::string_view name) {
    return !TemporaryNameSession(name).empty() || IsShortTemporaryName(name);
}

// The name of a session's lock file, and the session digits that a name of that form carries
// (empty for any other name).
std::string SessionLockName(std::string_view session);
std::string_view SessionLockNameSession(std::string_view name);

// The folder tag in a session's digits.
std::string_view SessionTag(std::string_view session);

// A stand-in for the random number behind the digits of each new session, so that tests can
// make files under the names that the next sessions will give (as another user in a shared
// folder may). Null puts the system's back. Tests only, while nothing else makes files.
using RandomNumberCall = uint32_t (*)();
void SetSessionRandomForTests(RandomNumberCall call);

// One session of temporary files in one folder.
class TemporarySession {
public:
    // Opens a new session in the folder (a descriptor of it, O_PATH will do, kept by the
    // session): 0; where sweeps run, the system's error when no lock file can be made and locked
    // there (nothing is then left behind).
    static int Open(FdHandle folder, std::unique_ptr<TemporarySession>* session);
    // Removes the lock file, unless a file of the session stays behind (LeaveBehind).
    ~TemporarySession();
    TemporarySession(const TemporarySession&) = delete;
    TemporarySession& operator=(const TemporarySession&) = delete;

    // Makes a new, empty file of the session for the target's name (no folder), open for
    // reading and writing and open to no one but its owner, so that no one else holds it open
    // once it has taken its target's place: 0; EEXIST when its name is taken; else the
    // system's error.
    int Create(std::string_view target, std::string* name, FdHandle* file) const;
    // The name that Create gives the file for the target's name: its TemporaryName, or its
    // ShortTemporaryName where the folder is on a FAT or exFAT volume that a driver in user
    // space serves.
    std::string NameFor(std::string_view target) const;
    // The permissions the system gives a new file in the folder (from the process's umask, or
    // the folder's default ACL), which a file made here takes once it is complete where it
    // replaces no older file.
    mode_t newFileMode() const { return m_newFileMode; }
    // Whether the folder's file system gives every file the permissions it was mounted with,
    // whatever is asked (FileSystemDecidesModes, file_permissions.h): found on the first asking,
    // once for the session, or learnt from a file made here (NoteModesDecided).
    bool modesDecided() const;
    void NoteModesDecided() { m_modesDecided = 1; }
    // Whether the folder is on a FAT or exFAT volume that a driver in user space serves
    // (IsUserSpaceFatFolder, mount_type.h), which may give back other bytes than were written:
    // found on the first asking, once for the session.
    bool onUserSpaceFat() const;
    // Whether the folder is on a file system that a program in user space serves
    // (IsServedFolder, served_folder.h), which keeps names and bytes but may carry out a call on
    // an open file by its name, so that no call on a file made here may go by its name: found on
    // the first asking, once for the session.
    bool onServedFileSystem() const;
    // A file of the session could not be removed: the lock file stays too, so that a sweep
    // finds the file's session over and takes both.
    void LeaveBehind() { m_leftBehind = true; }

    int folder() const { return m_folder.get(); }
    const std::string& digits() const { return m_digits; }

private:
    TemporarySession() = default;

    FdHandle m_folder;
    std::string m_digits;
    FdHandle m_lock;  // none where no sweep runs
    mode_t m_newFileMode = 0;
    // Not asked yet (-1), no (0), yes (1).
    mutable std::atomic<int> m_modesDecided = -1;
    mutable std::atomic<int> m_onUserSpaceFat = -1;
    mutable std::atomic<int> m_onServedFileSystem = -1;
    std::atomic<bool> m_leftBehind = false;
};
