#include "engine/placing/permission_shortfalls.h"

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

// The innermost OwnPermissionShortfalls of this thread, if any.
thread_local OwnPermissionShortfalls* t_own = nullptr;

}  // namespace

// The record this thread acts on, held for as long as the slot lives.
struct ShortfallSlot {
    std::vector<PermissionShortfall>& files;
    std::unique_lock<std::mutex> guard;

    static ShortfallSlot Current() {
        if (t_own != nullptr) return {t_own->m_files, {}};
        ShortfallRecord& record = Record();
        return {record.files, std::unique_lock<std::mutex>(record.lock)};
    }
};

OwnPermissionShortfalls::OwnPermissionShortfalls() : m_outer(t_own) {
    t_own = this;
}

OwnPermissionShortfalls::~OwnPermissionShortfalls() {
    t_own = m_outer;
}

void ClearPermissionShortfalls() {
    ShortfallSlot::Current().files.clear();
}

void RecordPermissionShortfall(std::string_view path, int fd, const Shortfall& lacking) noexcept {
    // Without memory the file goes untold, as it is written all the same.
    try {
        struct stat info {};
        FileAccess access;
        if (::fstat(fd, &info) != 0 || !ReadFileAccess(fd, &access)) return;
        PermissionShortfall file{std::string(path), lacking, info.st_mode & 07777,
                                 std::move(access)};
        ShortfallSlot::Current().files.push_back(std::move(file));
    } catch (const std::bad_alloc&) {
    }
}

std::vector<PermissionShortfall> PermissionShortfalls() {
    return ShortfallSlot::Current().files;
}
