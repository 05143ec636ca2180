/*
 * Keeps one process-wide list of permission shortfalls behind a mutex. Clearing empties it,
 * recording appends the file's mode, owner and group as fstat reports them, and reading returns a
 * copy taken under the lock, so one thread may record while another reads.
 */
#include "engine/files/permission_shortfalls.h"

#include <sys/stat.h>

#include <mutex>
#include <new>

namespace {

struct ShortfallRecord {
    std::mutex lock;
    std::vector<PermissionShortfall> files;
};

ShortfallRecord& Record() {
    static ShortfallRecord record;
    return record;
}

}  // namespace

void ClearPermissionShortfalls() {
    ShortfallRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    record.files.clear();
}

void RecordPermissionShortfall(std::string_view path, int fd) noexcept {
    struct stat info {};
    // A descriptor that fstat cannot describe leaves no entry.
    if (::fstat(fd, &info) != 0) return;
    ShortfallRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    // Without memory the file goes untold, as it is written all the same.
    try {
        record.files.push_back({std::string(path), info.st_mode & 07777, info.st_uid, info.st_gid});
    } catch (const std::bad_alloc&) {
    }
}

std::vector<PermissionShortfall> PermissionShortfalls() {
    ShortfallRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    // A copy, so the caller reads it without holding the lock.
    return record.files;
}
