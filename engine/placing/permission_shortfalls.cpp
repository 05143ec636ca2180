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

}  // namespace

void ClearPermissionShortfalls() {
    ShortfallRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    record.files.clear();
}

void RecordPermissionShortfall(std::string_view path, int fd, const Shortfall& lacking) noexcept {
    // Without memory the file goes untold, as it is written all the same.
    try {
        struct stat info {};
        FileAccess access;
        if (::fstat(fd, &info) != 0 || !ReadFileAccess(fd, &access)) return;
        PermissionShortfall file{std::string(path), lacking, info.st_mode & 07777,
                                 std::move(access)};
        ShortfallRecord& record = Record();
        const std::lock_guard<std::mutex> guard(record.lock);
        record.files.push_back(std::move(file));
    } catch (const std::bad_alloc&) {
    }
}

std::vector<PermissionShortfall> PermissionShortfalls() {
    ShortfallRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    return record.files;
}
