/*
 * Keeps the first file failure since the last clear, either in one shared record guarded by a
 * mutex or, while an OwnFileFailure lives on the thread, in that object's record.
 * FailureSlot::Current picks the record a call acts on and, for the shared one, holds its lock for
 * as long as the slot lives. Every recorder goes through Keep, which fills the record only when
 * nothing is recorded yet; the Note and Rename calls add to or retell a kept failure only when its
 * path matches.
 */
#include "engine/core/file_failure.h"

#include <mutex>
#include <new>

#include "engine/core/regular_file.h"

namespace {

struct FailureRecord {
    std::mutex lock;
    FileFailure failure;
    bool recorded = false;
};

FailureRecord& Record() {
    static FailureRecord record;
    return record;
}

// The innermost OwnFileFailure of this thread, if any.
thread_local OwnFileFailure* t_own = nullptr;

}  // namespace

// The record this thread acts on, held for as long as the slot lives.
struct FailureSlot {
    FileFailure& failure;
    bool& recorded;
    std::unique_lock<std::mutex> guard;

    static FailureSlot Current() {
        // An own record is touched only by its thread, so it takes no lock.
        if (t_own != nullptr) return {t_own->m_failure, t_own->m_recorded, {}};
        FailureRecord& record = Record();
        return {record.failure, record.recorded, std::unique_lock<std::mutex>(record.lock)};
    }
};

namespace {

// Keeps the first failure since the last clear.
void Keep(std::string_view path, int error, int64_t linkOwner, int line,
          bool folderRefusedNewFile = false, bool afterItsName = false) noexcept {
    const FailureSlot slot = FailureSlot::Current();
    // A later failure returns here: after '/a/first.avi' is kept, '/a/second.avi' is dropped.
    if (slot.recorded) return;
    slot.recorded = true;
    slot.failure.error = error;
    slot.failure.linkOwner = linkOwner;
    slot.failure.line = line;
    slot.failure.folderRefusedNewFile = folderRefusedNewFile;
    slot.failure.afterItsName = afterItsName;
    // Called from inside stream callbacks, which nothing may leave by an exception: without
    // memory for the name, the cause is still told.
    try {
        slot.failure.path = path;
    } catch (const std::bad_alloc&) {
        slot.failure.path.clear();
    }
}

}  // namespace

OwnFileFailure::OwnFileFailure() : m_outer(t_own) {
    // Own records nest on a thread: each must end before the one made before it, since the
    // destructor restores the outer one.
    t_own = this;
}

OwnFileFailure::~OwnFileFailure() {
    t_own = m_outer;
}

void ClearFileFailure() {
    const FailureSlot slot = FailureSlot::Current();
    slot.failure = FileFailure();
    slot.recorded = false;
}

void RecordFileFailure(std::string_view path, int error, int line) noexcept {
    Keep(path, error, -1, line);
}

void RecordFolderRefusedNewFile(std::string_view path, int error) noexcept {
    Keep(path, error, -1, 0, true);
}

void RecordPlacedFileFailure(std::string_view path, int error) noexcept {
    Keep(path, error, -1, 0, false, true);
}

void RecordForeignLinkFailure(std::string_view link, int64_t owner) noexcept {
    Keep(link, ForeignLinkError, owner, 0);
}

int FileFailed(int code, std::string_view path, int error, int line) noexcept {
    RecordFileFailure(path, error, line);
    return code;
}

FileFailure LastFileFailure() {
    const FailureSlot slot = FailureSlot::Current();
    return slot.failure;
}

void NoteFailureStagedIn(std::string_view path, std::string_view folder) noexcept {
    // Goes to the shared record directly, whatever own record this thread has.
    FailureRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    if (!record.recorded || record.failure.path != path) return;
    try {
        record.failure.stagedIn = folder;
    } catch (const std::bad_alloc&) {
    }
}

void NoteFailureServerGone(std::string_view folder, std::string_view mayBeLost) noexcept {
    const FailureSlot slot = FailureSlot::Current();
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    const std::string_view path = slot.failure.path;
    // Matches the folder itself or a path below it at a '/': '/mnt/usb/a.gif' matches '/mnt/usb',
    // while '/mnt/usb2/a.gif' does not.
    if (!slot.recorded || !path.starts_with(folder) ||
        (path.size() > folder.size() && path[folder.size()] != '/'))
        return;
    try {
        slot.failure.hiddenLeftIn = folder;
        slot.failure.mayBeLost = mayBeLost;
    } catch (const std::bad_alloc&) {
    }
}

void RenameFileFailure(const std::string& from, const std::string& to) {
    const FailureSlot slot = FailureSlot::Current();
    if (slot.recorded && slot.failure.path == from) slot.failure.path = to;
}
